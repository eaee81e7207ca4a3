/*
 * Lets the administrator edit the profiles of one kind (PRI, BRI, MFC-R2, FXS or SIP) in a grid of
 * names beside a page of parameters. The rows are the module's default profiles, which stay
 * read-only, followed by the records of a private copy of the caller's user list. Moving to
 * another row fills the page from that row's record, and each change on the page is stored back
 * into the record at once, with a flag that keeps filling from counting as a change. The caller's
 * own list is only compared with the copy, to decide whether leaving needs a question. The
 * wrappers at the end let UI tests drive the same controls by command name.
 */
#include "ProfilesDialog.h"

#include "ConfigurationModules.h"
#include "KDBMirror_Cas.h"
#include "KDBMirror_Isdn.h"
#include "KDBMirror_MfR2.h"
#include "KDBMirror_SipProfiles.h"
#include "SipProfiles.h"
#include "common/AdminGlyphs.h"
#include "common/VelmAdminStr.h"
#include "grid/VedavoGrid.h"
#include "utc/UTCWrapper.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace VelmGrid;

namespace {

// Texts of one mode: the window caption, the pattern for internal names and the word used in the
// delete refusal. The table below is indexed by the mode's value, so its entries must stay in the
// order of the enumerators.
struct TModeInfo {
  const char *Caption, *Pattern, *Kind;
};
const TModeInfo kModes[] = {{"PRI Settings", "PRI_Profile_%1", "PRI"},
                            {"BRI Settings", "BRI_Profile_%1", "BRI"},
                            {"MFR2 Settings", "MFR2_Profile_%1", "MFR2"},
                            {"FXS Settings", "FXS_Profile_%1", "FXS"},
                            {"SIP Settings", "SIP_Profile_%1", "SIP"}};

// Page of each mode: ISDN (PRI and BRI), MFC-R2, FXS, SIP.
int PageOf(TISDNProfMode m) { return m <= pm_BRI ? 0 : int(m) - 1; }

// Each line carries its protocol value as item data, so the index never has to equal the value: in
// the number type list 6 sits at index 5, because 5 is not offered.
QComboBox* valueCombo(QWidget* parent, const char* name, std::initializer_list<std::pair<int, const char*>> items) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QLatin1String(name));
  for (const auto& [value, text] : items) c->addItem(QLatin1String(text), value);
  return c;
}

// A value that is not among the lines gives index -1, which leaves the combo box with no
// selection.
void selectValue(QComboBox* c, int value) { c->setCurrentIndex(c->findData(value)); }
// With no line selected the data is an invalid variant, which reads as 0.
int comboValue(QComboBox* c) { return c->currentData().toInt(); }

QCheckBox* check(QWidget* parent, const char* name, const QString& text) {
  auto* c = new QCheckBox(text, parent);
  c->setObjectName(QLatin1String(name));
  return c;
}

}  // namespace

// Rows are the profiles themselves; the first column is the display name, the second the lock of
// a default profile.
class TISDNProfileMediator : public TVedavoGridMediator {
public:
  explicit TISDNProfileMediator(TdlgIDSNProfiles* dialog) : FDialog(dialog) {}
  int GetRootChildrenCount(TVedavoGrid*) override { return FDialog->RowCount(); }
  // The row's data is the record's own address, so the grid callbacks below cast it straight back
  // to the record.
  void GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& info) override { info.Data = FDialog->RowProfile(i); }
  QVariant GetCellValue(TVedavoGrid*, int tag, TRowData row, TGetCellValuePurpose) override {
    // The lock column has no text; its glyph is painted in CustomDrawDataCell.
    if (tag != 0) return QString();
    const QString* d = TdlgIDSNProfiles::DisplayOf(static_cast<TKDBObject*>(row));
    return d ? *d : QString();
  }
  void SetCellValue(TVedavoGrid*, int tag, TRowData row, const QVariant& value) override {
    QString* d = TdlgIDSNProfiles::DisplayOf(static_cast<TKDBObject*>(row));
    // Writes directly into the record of the editable copy and keeps at most 255 characters. The
    // check for defaults is repeated here so that a module's own record is never renamed, whatever
    // path the value came by.
    if (tag == 0 && d && !IsDefault(row)) *d = value.toString().left(255);
  }
  void SetCellEditType(TVedavoGrid*, int tag, TRowData row, TEditType& t) override {
    // Only the name cell of a user profile opens an editor, and only when the dialog was opened
    // for editing.
    t = tag == 0 && row && FDialog->EditAllowed() && !IsDefault(row) ? TEditType::etDefaultEdit : TEditType::etNone;
  }
  void SetDataCellDrawAttributes(TVedavoGrid*, int, TRowData row, TVedavoGridCellDrawState, TFont& font, TBrush&,
                                 TCellDrawAttributes&) override {
    if (IsDefault(row)) font.Font.setBold(true);
  }
  void CustomDrawDataCell(TVedavoGrid* grid, int tag, TRowData row, TVedavoGridCellDrawState, QRect& rect) override {
    if (tag == 1 && row && IsDefault(row)) DrawGridCellGlyph(grid, rect, cgkLocked);
  }

private:
  // A record does not say which list it came from, so its address is looked up among the rows and
  // the row number decides. An address that is not found counts as a user profile.
  bool IsDefault(TRowData row) const {
    for (int i = 0; i < FDialog->RowCount(); ++i)
      if (FDialog->RowProfile(i) == row) return FDialog->IsDefaultRow(i);
    return false;
  }
  TdlgIDSNProfiles* FDialog;
};

// The record classes are told apart at run time, and the result points at the field inside the
// record, so writing through it edits the profile. Null or a record of another class gives null. A
// new kind of profile needs a branch here and in NameOf.
QString* TdlgIDSNProfiles::DisplayOf(TKDBObject* p) {
  if (auto* r = dynamic_cast<KDB_Isdn::TIsdnProfile*>(p)) return &r->Display;
  if (auto* r = dynamic_cast<KDB_MfR2::TR2Profile*>(p)) return &r->Display;
  if (auto* r = dynamic_cast<KDB_Cas::TFxsProfile*>(p)) return &r->Display;
  if (auto* r = dynamic_cast<KDB_SipProfiles::TSIPProfile*>(p)) return &r->Display;
  return nullptr;
}

// The internal name, as opposed to the display name shown in the grid. The user cannot edit it
// here; New and Duplicate assign it.
QString* TdlgIDSNProfiles::NameOf(TKDBObject* p) {
  if (auto* r = dynamic_cast<KDB_Isdn::TIsdnProfile*>(p)) return &r->Name;
  if (auto* r = dynamic_cast<KDB_MfR2::TR2Profile*>(p)) return &r->Name;
  if (auto* r = dynamic_cast<KDB_Cas::TFxsProfile*>(p)) return &r->Name;
  if (auto* r = dynamic_cast<KDB_SipProfiles::TSIPProfile*>(p)) return &r->Name;
  return nullptr;
}

// Builds all four pages whatever the mode, so ShowProfile, WriteBack and the test wrappers can
// touch any control without null checks; the mode only selects the page shown. The copy must exist
// before the mediator is attached, since the grid's rows are read from it.
TdlgIDSNProfiles::TdlgIDSNProfiles(QWidget* owner, TISDNProfMode mode, const TProfListHolder& holder, bool editAllowed)
    : TVelmDialog(owner), FMode(mode), FEditAllowed(editAllowed), FCaller(holder) {
  setObjectName(QStringLiteral("dlgIDSNProfiles"));
  FChanged.can_del = holder.can_del;
  // The copy of the mode's user list.
  switch (mode) {
    // One pointer is stored twice: FCopy owns the copy, while the typed member of FChanged merely
    // refers to it. When the caller passes no list both stay null, the grid shows the defaults
    // alone, and New and Duplicate do nothing.
    case pm_PCM:
      if (holder.PRI_Prof) FCopy.reset(FChanged.PRI_Prof = KDB_Isdn::TPriUsrPrfList::CreateCopy(*holder.PRI_Prof, nullptr));
      break;
    case pm_BRI:
      if (holder.BRI_Prof) FCopy.reset(FChanged.BRI_Prof = KDB_Isdn::TBriUsrPrfList::CreateCopy(*holder.BRI_Prof, nullptr));
      break;
    case pm_MFR2:
      if (holder.MFR_Prof) FCopy.reset(FChanged.MFR_Prof = KDB_MfR2::TR2UsrPrfList::CreateCopy(*holder.MFR_Prof, nullptr));
      break;
    case pm_FXS:
      if (holder.FXS_Prof) FCopy.reset(FChanged.FXS_Prof = KDB_Cas::TFxsUsrPrfList::CreateCopy(*holder.FXS_Prof, nullptr));
      break;
    case pm_SIP:
      if (holder.SIP_Prof)
        FCopy.reset(FChanged.SIP_Prof = KDB_SipProfiles::TUserSIPProfiles::CreateCopy(*holder.SIP_Prof, nullptr));
      break;
  }
  auto* v = new QVBoxLayout(this);
  auto* h = new QHBoxLayout;
  v->addLayout(h, 1);
  pvgProtocols = new TVedavoGrid(this);
  pvgProtocols->setObjectName(QStringLiteral("pvgProtocols"));
  // The tags 0 and 1 are what the mediator receives to tell the name column from the lock column.
  for (int i = 0; i < 2; ++i) {
    auto* c = new TVedavoGridColumn(this);
    c->SetGrid(pvgProtocols);
    c->SetTag(i);
    c->SetHeaderCaption(i == 0 ? QStringLiteral("Profile Name") : QString());
    c->SetWidth(i == 0 ? 180 : 22);
  }
  pvgProtocols->SetOptionOn(pvgEditing, true);
  h->addWidget(pvgProtocols, 1);
  pcPages = new QStackedWidget(this);
  pcPages->setObjectName(QStringLiteral("pcPages"));
  h->addWidget(pcPages, 2);

  // ISDN.
  FPages[0] = new QWidget;
  auto* isdn = new QVBoxLayout(FPages[0]);
  auto* calling = new QGroupBox(QStringLiteral("Calling party number"), FPages[0]);
  auto* cf = new QFormLayout(calling);
  cbPresentInd = valueCombo(calling, "cbPresentInd", {{0, "00  Presentation Allowed"}, {1, "01  Presentation Restricted"},
                                                      {2, "10  Number not available"}});
  cbScreenInd = valueCombo(calling, "cbScreenInd",
                           {{0, "00  User-provided, not screened"}, {1, "01  User-provided, verified and passed"},
                            {2, "10  User-provided, verified and failed"}, {3, "11  Network provided"}});
  // Both lists serve the calling and the called party combo boxes. Each text starts with the
  // binary form of the value beside it, for example "011" for 3. The values have gaps, so they
  // travel as item data and not as positions.
  const std::initializer_list<std::pair<int, const char*>> types = {{0, "000  Unknown"},      {1, "001  International"},
                                                                    {2, "010  National"},     {3, "011  Network specific"},
                                                                    {4, "100  Subscriber"},   {6, "110  Abbreviated"}};
  const std::initializer_list<std::pair<int, const char*>> plans = {
      {0, "0000  Unknown"},      {1, "0001  ISDN/telephony (E.164)"}, {3, "0011  Data (X.121)"},
      {4, "0100  Telex (F.69)"}, {8, "1000  National standard "},     {9, "1001  Private "}};
  cbCallingNumberType = valueCombo(calling, "cbCallingNumberType", types);
  cbCallingNumberingPlan = valueCombo(calling, "cbCallingNumberingPlan", plans);
  cf->addRow(QStringLiteral("Presentation Indicator"), cbPresentInd);
  cf->addRow(QStringLiteral("Screening Indicator"), cbScreenInd);
  cf->addRow(QStringLiteral("Type of number"), cbCallingNumberType);
  cf->addRow(QStringLiteral("Numbering plan"), cbCallingNumberingPlan);
  auto* called = new QGroupBox(QStringLiteral("Called party number"), FPages[0]);
  auto* df = new QFormLayout(called);
  cbCalledNumberType = valueCombo(called, "cbCalledNumberType", types);
  cbCalledNumberingPlan = valueCombo(called, "cbCalledNumberingPlan", plans);
  df->addRow(QStringLiteral("Type of number"), cbCalledNumberType);
  df->addRow(QStringLiteral("Numbering plan"), cbCalledNumberingPlan);
  chbOverlap = check(FPages[0], "chbOverlap", QStringLiteral("Receive Overlap"));
  isdn->addWidget(calling);
  isdn->addWidget(called);
  isdn->addWidget(chbOverlap);
  isdn->addStretch(1);

  // MFC-R2.
  FPages[1] = new QWidget;
  auto* r2 = new QVBoxLayout(FPages[1]);
  auto* outbound = new QGroupBox(QStringLiteral("Outbound"), FPages[1]);
  auto* of = new QFormLayout(outbound);
  cbSendClgNum = check(outbound, "cbSendClgNum", QStringLiteral("Send ANI"));
  seClgCategory = new QSpinBox(outbound);
  seClgCategory->setObjectName(QStringLiteral("seClgCategory"));
  seClgCategory->setRange(1, 10);
  of->addRow(cbSendClgNum);
  of->addRow(QStringLiteral("Subscriber priority"), seClgCategory);
  auto* inbound = new QGroupBox(QStringLiteral("Inbound"), FPages[1]);
  auto* inf = new QFormLayout(inbound);
  cbGetClgNum = check(inbound, "cbGetClgNum", QStringLiteral("Request ANI"));
  cmbNumDidDigits = new QComboBox(inbound);
  cmbNumDidDigits->setObjectName(QStringLiteral("cmbNumDidDigits"));
  // Lengths 1 to 31 land at indexes 0 to 30 and "Automatic", stored as 32, at index 31.
  // ShowProfile computes the index from this layout, so the two must change together.
  for (int i = 1; i <= 31; ++i) cmbNumDidDigits->addItem(QString::number(i), i);
  cmbNumDidDigits->addItem(QStringLiteral("Automatic"), 32);
  seT3timeout = new QSpinBox(inbound);
  seT3timeout->setObjectName(QStringLiteral("seT3timeout"));
  seT3timeout->setRange(0, 10000);
  inf->addRow(cbGetClgNum);
  inf->addRow(QStringLiteral("DID length "), cmbNumDidDigits);
  inf->addRow(QStringLiteral("T3 timeout, ms"), seT3timeout);
  r2->addWidget(outbound);
  r2->addWidget(inbound);
  r2->addStretch(1);

  // FXS.
  FPages[2] = new QWidget;
  auto* fxs = new QVBoxLayout(FPages[2]);
  auto* busy = new QGroupBox(QStringLiteral("Send Busy after disconnect"), FPages[2]);
  auto* bl = new QVBoxLayout(busy);
  cbOnOrigDisc = check(busy, "cbOnOrigDisc", QStringLiteral("Outgoing "));
  cbOnOTermDisc = check(busy, "cbOnOTermDisc", QStringLiteral("Incoming"));
  bl->addWidget(cbOnOrigDisc);
  bl->addWidget(cbOnOTermDisc);
  fxs->addWidget(busy);
  fxs->addStretch(1);

  // SIP.
  FPages[3] = new QWidget;
  auto* sip = new QVBoxLayout(FPages[3]);
  cbHideAlgReinvite = check(FPages[3], "cbHideAlgReinvite",
                            QStringLiteral("Do not send re-INVITE to ITSPs or External SIP Servers for hold  and transfer "
                                           "operations performed by devices within the company"));
  cbHideAlgReinvite->setStyleSheet(QString());
  rgDestinationSource = new QGroupBox(QStringLiteral("DID number received in"), FPages[3]);
  rgDestinationSource->setObjectName(QStringLiteral("rgDestinationSource"));
  auto* rl = new QVBoxLayout(rgDestinationSource);
  rbRequestURI = new QRadioButton(QStringLiteral("Request URI"), rgDestinationSource);
  rbToHeader = new QRadioButton(QStringLiteral("To header"), rgDestinationSource);
  rbDiversion = new QRadioButton(QStringLiteral("Diversion Header"), rgDestinationSource);
  // All three buttons have the group box as parent, which makes Qt treat them as exclusive:
  // checking one clears the others.
  for (QRadioButton* r : {rbRequestURI, rbToHeader, rbDiversion}) rl->addWidget(r);
  sip->addWidget(cbHideAlgReinvite);
  sip->addWidget(rgDestinationSource);
  sip->addStretch(1);

  // The pages were created without a parent and pass to the stack here. They are added in array
  // order, so a page's index in FPages is also its index in the stack, as PageOf expects.
  for (QWidget* p : FPages) pcPages->addWidget(p);
  pcPages->setCurrentIndex(PageOf(mode));

  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  BitBtn1 = new QPushButton(QStringLiteral("&OK"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setDefault(true);
  BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnHelp->setObjectName(QStringLiteral("btnHelp"));
  for (QPushButton* b : {BitBtn1, BitBtn2, btnHelp}) bottom->addWidget(b);
  v->addLayout(bottom);
  connect(BitBtn1, &QPushButton::clicked, this, &TdlgIDSNProfiles::OkClick);
  // Escape and the window's close button also end in reject in a QDialog, so every way of
  // cancelling meets the same question about unsaved changes.
  connect(BitBtn2, &QPushButton::clicked, this, &TdlgIDSNProfiles::reject);

  // Each action is also added to the grid, because the grid's context menu is made from its own
  // action list under the ActionsContextMenu policy set below.
  auto action = [this](const char* name, const QString& text, const QKeySequence& key, void (TdlgIDSNProfiles::*slot)()) {
    auto* a = new QAction(text, this);
    a->setObjectName(QLatin1String(name));
    a->setShortcut(key);
    connect(a, &QAction::triggered, this, slot);
    pvgProtocols->addAction(a);
    return a;
  };
  aProfNew = action("aProfNew", QStringLiteral("New"), QKeySequence(Qt::Key_Insert), &TdlgIDSNProfiles::New);
  aProfDuplicate = action("aProfDuplicate", QStringLiteral("Duplicate"), QKeySequence(Qt::CTRL | Qt::Key_D),
                          &TdlgIDSNProfiles::Duplicate);
  aProfDelete = action("aProfDelete", QStringLiteral("Delete"), QKeySequence(Qt::Key_Delete), &TdlgIDSNProfiles::Delete);
  pvgProtocols->setContextMenuPolicy(Qt::ActionsContextMenu);
  // The ISDN modes have no blank profile to start from: New refuses them too, and a user profile
  // there begins as a duplicate of an existing one.
  aProfNew->setVisible(mode != pm_PCM && mode != pm_BRI);

  // Every parameter edit writes the page back into the current profile.
  for (QComboBox* c : {cbPresentInd, cbScreenInd, cbCallingNumberType, cbCallingNumberingPlan, cbCalledNumberType,
                       cbCalledNumberingPlan, cmbNumDidDigits})
    connect(c, &QComboBox::currentIndexChanged, this, &TdlgIDSNProfiles::WriteBack);
  for (QCheckBox* c : {chbOverlap, cbSendClgNum, cbGetClgNum, cbOnOrigDisc, cbOnOTermDisc, cbHideAlgReinvite})
    connect(c, &QCheckBox::toggled, this, &TdlgIDSNProfiles::WriteBack);
  for (QSpinBox* s : {seClgCategory, seT3timeout}) connect(s, &QSpinBox::valueChanged, this, &TdlgIDSNProfiles::WriteBack);
  // Switching between radio buttons toggles two of them, so WriteBack runs twice. Each run stores
  // the whole page, so the last one leaves the final state.
  for (QRadioButton* r : {rbRequestURI, rbToHeader, rbDiversion}) connect(r, &QRadioButton::toggled, this, &TdlgIDSNProfiles::WriteBack);

  // The grid is connected last, because ShowProfile uses the pages and the actions built above.
  FMediator = std::make_unique<TISDNProfileMediator>(this);
  pvgProtocols->SetMediator(FMediator.get());
  pvgProtocols->OnCurrentCellChanged = [this](TVedavoGrid*) { ShowProfile(); };
  // Disabling the whole stack overrides the state of the controls inside it, so without edit
  // rights ShowProfile cannot bring one of them back to life.
  pcPages->setEnabled(FEditAllowed);
  BitBtn1->setEnabled(FEditAllowed);
  setWindowTitle(GetFormCaption(QLatin1String(kModes[mode].Caption), FEditAllowed));
  resize(620, 380);
  ShowProfile();
}

// FMediator is destroyed with the members, before the QWidget base deletes the child grid.
// Detaching it first keeps the grid from holding a dangling mediator in between.
TdlgIDSNProfiles::~TdlgIDSNProfiles() { pvgProtocols->SetMediator(nullptr); }

// The record list inside the editable copy for the current mode, or null when the caller supplied
// none. Callers must test for null before adding to it.
TKDBObjectList* TdlgIDSNProfiles::UserList() const {
  switch (FMode) {
    case pm_PCM: return FChanged.PRI_Prof ? FChanged.PRI_Prof->List : nullptr;
    case pm_BRI: return FChanged.BRI_Prof ? FChanged.BRI_Prof->List : nullptr;
    case pm_MFR2: return FChanged.MFR_Prof ? FChanged.MFR_Prof->List : nullptr;
    case pm_FXS: return FChanged.FXS_Prof ? FChanged.FXS_Prof->List : nullptr;
    case pm_SIP: return FChanged.SIP_Prof ? FChanged.SIP_Prof->list : nullptr;
  }
  return nullptr;
}

// Reads the module's current default profiles afresh on each call instead of keeping them, so no
// pointer outlives the call that asked for it. The records belong to the module; the vector only
// refers to them. A module without such a list gives an empty result.
std::vector<TKDBObject*> TdlgIDSNProfiles::Defaults() const {
  const TKDBObjectList* l = nullptr;
  switch (FMode) {
    case pm_PCM:
      if (auto* d = IsdnModule().PriDefPrfList()) l = d->List;
      break;
    case pm_BRI:
      if (auto* d = IsdnModule().BriDefPrfList()) l = d->List;
      break;
    case pm_MFR2:
      if (auto* d = MfR2Module().R2DefPrfList()) l = d->List;
      break;
    case pm_FXS:
      if (auto* d = CasModule().FxsDefPrfList()) l = d->List;
      break;
    case pm_SIP:
      if (auto* d = KDB_SipProfiles::SipProfilesModule().def_profiles()) l = d->list;
      break;
  }
  std::vector<TKDBObject*> out;
  for (int i = 0; l && i < l->Count(); ++i) out.push_back(l->Items(i));
  return out;
}

int TdlgIDSNProfiles::RowCount() const {
  const TKDBObjectList* u = UserList();
  return int(Defaults().size()) + (u ? u->Count() : 0);
}

// Maps a grid row to its record, defaults first. With 2 defaults and 3 user profiles, row 1 is the
// second default, row 3 is the user profile at index 1, and rows -1 and 5 give null. Callers rely
// on that null instead of checking the range themselves.
TKDBObject* TdlgIDSNProfiles::RowProfile(int row) const {
  const std::vector<TKDBObject*> d = Defaults();
  if (row >= 0 && row < int(d.size())) return d[std::size_t(row)];
  const TKDBObjectList* u = UserList();
  const int i = row - int(d.size());
  return u && i >= 0 && i < u->Count() ? u->Items(i) : nullptr;
}

bool TdlgIDSNProfiles::IsDefaultRow(int row) const { return row >= 0 && row < int(Defaults().size()); }

// An empty grid gives -1, which RowProfile turns into null and IsDefaultRow into false.
int TdlgIDSNProfiles::CurrentRow() const { return pvgProtocols->DataRowCount() > 0 ? pvgProtocols->DataRow() : -1; }

// Compares the edited copy with the caller's list of the current mode only. A missing list counts
// as unchanged, so cancelling then asks nothing.
bool TdlgIDSNProfiles::AreISDNProfilesChanged() const {
  switch (FMode) {
    case pm_PCM: return FCaller.PRI_Prof && FChanged.PRI_Prof && !FChanged.PRI_Prof->Equals(*FCaller.PRI_Prof);
    case pm_BRI: return FCaller.BRI_Prof && FChanged.BRI_Prof && !FChanged.BRI_Prof->Equals(*FCaller.BRI_Prof);
    case pm_MFR2: return FCaller.MFR_Prof && FChanged.MFR_Prof && !FChanged.MFR_Prof->Equals(*FCaller.MFR_Prof);
    case pm_FXS: return FCaller.FXS_Prof && FChanged.FXS_Prof && !FChanged.FXS_Prof->Equals(*FCaller.FXS_Prof);
    case pm_SIP: return FCaller.SIP_Prof && FChanged.SIP_Prof && !FChanged.SIP_Prof->Equals(*FCaller.SIP_Prof);
  }
  return false;
}

// Takes the lowest free number among the user profiles: with PRI_Profile_1 and PRI_Profile_3 in
// the list the result is PRI_Profile_2. The numbers of deleted profiles are therefore used again.
// The loop ends because a finite list cannot occupy every number.
QString TdlgIDSNProfiles::UniqueName() const {
  const TKDBObjectList* u = UserList();
  for (int n = 1;; ++n) {
    const QString name = QString::fromLatin1(kModes[FMode].Pattern).arg(n);
    bool used = false;
    for (int i = 0; u && i < u->Count() && !used; ++i) used = *NameOf(u->Items(i)) == name;
    if (!used) return name;
  }
}

// The row count comes first, so that the current row is judged against the new list. The page is
// then filled again, because the same row number may now stand for another profile, as after a
// deletion.
void TdlgIDSNProfiles::Refresh() {
  pvgProtocols->UpdateRowCount();
  pvgProtocols->viewport()->update();
  ShowProfile();
}

// Requires a user list, which New and Duplicate check beforehand. User rows follow the defaults,
// so the added record is the last row: with 2 defaults and 4 user profiles after the addition it
// is row 5. The grid must learn of the row through Refresh before it can be made current.
void TdlgIDSNProfiles::Append(TKDBObject* profile) {
  UserList()->Add(profile);
  Refresh();
  pvgProtocols->SetDataRow(RowCount() - 1);
  ShowProfile();
}

// Repeats the conditions of the action's enabled state, because the ISDN modes and a missing copy
// have nothing to create a record in.
void TdlgIDSNProfiles::New() {
  if (!FEditAllowed || FMode == pm_PCM || FMode == pm_BRI || !UserList() || !FCopy) return;
  TKDBObject* p = nullptr;
  switch (FMode) {
    case pm_MFR2: {
      auto* r = KDB_MfR2::TR2Profile::CreateInstance(FCopy.get());
      // The only parameter New sets itself; the other fields keep what CreateInstance gives them.
      r->rxT3timeout = 1;
      p = r;
      break;
    }
    case pm_FXS: p = KDB_Cas::TFxsProfile::CreateInstance(FCopy.get()); break;
    case pm_SIP: p = KDB_SipProfiles::TSIPProfile::CreateInstance(FCopy.get()); break;
    default: return;
  }
  *NameOf(p) = UniqueName();
  *DisplayOf(p) = QStringLiteral("New Profile");
  Append(p);
}

// The source may be a default profile, since it is only read; this is how a default becomes the
// starting point of an editable one. The internal name and the display name are set after Assign,
// so they replace whatever it took from the source. Duplicating the same profile twice gives two
// equal display names, and OkClick then insists that one be changed.
void TdlgIDSNProfiles::Duplicate() {
  TKDBObject* source = RowProfile(CurrentRow());
  if (!FEditAllowed || !source || !UserList() || !FCopy) return;
  TKDBObject* p = nullptr;
  if (auto* r = dynamic_cast<KDB_Isdn::TIsdnProfile*>(source)) {
    auto* c = KDB_Isdn::TIsdnProfile::CreateInstance(FCopy.get());
    c->Assign(*r);
    p = c;
  } else if (auto* r2 = dynamic_cast<KDB_MfR2::TR2Profile*>(source)) {
    auto* c = KDB_MfR2::TR2Profile::CreateInstance(FCopy.get());
    c->Assign(*r2);
    p = c;
  } else if (auto* f = dynamic_cast<KDB_Cas::TFxsProfile*>(source)) {
    auto* c = KDB_Cas::TFxsProfile::CreateInstance(FCopy.get());
    c->Assign(*f);
    p = c;
  } else if (auto* s = dynamic_cast<KDB_SipProfiles::TSIPProfile*>(source)) {
    auto* c = KDB_SipProfiles::TSIPProfile::CreateInstance(FCopy.get());
    c->Assign(*s);
    p = c;
  }
  if (!p) return;
  *NameOf(p) = UniqueName();
  *DisplayOf(p) = QStringLiteral("Copy of %1").arg(*DisplayOf(source));
  Append(p);
}

// Defaults cannot be deleted, and a missing current row ends here as a null record.
void TdlgIDSNProfiles::Delete() {
  const int row = CurrentRow();
  TKDBObject* p = RowProfile(row);
  if (!FEditAllowed || !p || IsDefaultRow(row)) return;
  // The check is optional; without it any user profile may go. It receives the record of the
  // edited copy, not the caller's own, so it has to recognise the profile by its contents and not
  // by its address.
  if (FCaller.can_del && !FCaller.can_del(*p)) {
    ShowErrorDlg(QStringLiteral("Profile can not be deleted because it is used in %1 configuration").arg(QLatin1String(kModes[FMode].Kind)));
    return;
  }
  TKDBObjectList* u = UserList();
  // The record is not a default, so it came from this list and the index is valid. It must not be
  // used after this line.
  u->Delete(u->IndexOf(p));
  Refresh();
}

// Display names must differ across all rows, defaults included. An open cell edit is cancelled
// first, so the names compared are the ones held by the records.
void TdlgIDSNProfiles::OkClick() {
  pvgProtocols->CancelEdit();
  const int n = RowCount();
  // Each pair is compared once and exactly, with case counting: "Office" and "office" may stand
  // together. The first equal pair is reported and the dialog stays open.
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      if (*DisplayOf(RowProfile(i)) == *DisplayOf(RowProfile(j))) {
        ShowErrorDlg(QStringLiteral("Duplicate profile name : \"%1\"").arg(*DisplayOf(RowProfile(i))));
        return;
      }
  // Set before accept, so that a reject arriving while the dialog closes no longer asks about
  // changes.
  FAccepting = true;
  accept();
}

// Returning without calling the base class keeps the dialog open with the edits intact.
void TdlgIDSNProfiles::reject() {
  if (!FAccepting && AreISDNProfilesChanged() && !DiscardConfirmed()) return;
  TVelmDialog::reject();
}

// Setting a control emits the same change signals as a user's edit. Without FFilling the first
// changed control would make WriteBack store the page, still showing the previous profile's other
// values, into the newly selected record.
void TdlgIDSNProfiles::ShowProfile() {
  FFilling = true;
  const int row = CurrentRow();
  TKDBObject* p = RowProfile(row);
  if (auto* r = dynamic_cast<KDB_Isdn::TIsdnProfile*>(p)) {
    selectValue(cbPresentInd, int(r->clgPresInd));
    selectValue(cbScreenInd, int(r->clgScrnInd));
    selectValue(cbCallingNumberType, int(r->clgTypeOfNum));
    selectValue(cbCallingNumberingPlan, int(r->clgNumPlan));
    selectValue(cbCalledNumberType, int(r->cldTypeOfNum));
    selectValue(cbCalledNumberingPlan, int(r->cldNumPlan));
    // A profile marked as not applicable hides the box; WriteBack leaves that mark alone.
    chbOverlap->setVisible(r->OverlapRx != KDB_Isdn::TOverlapRx::IOVERLAP_NA);
    chbOverlap->setChecked(r->OverlapRx == KDB_Isdn::TOverlapRx::IOVERLAP_YES);
  } else if (auto* r2 = dynamic_cast<KDB_MfR2::TR2Profile*>(p)) {
    cbSendClgNum->setChecked(r2->txSendClgNum);
    seClgCategory->setValue(r2->txClgCategory);
    cbGetClgNum->setChecked(r2->rxGetClgNum);
    const int did = r2->rxNumDidDigits;
    // A length of 5 selects index 4. Anything outside 1 to 31, such as 0 or 32, selects index 31,
    // "Automatic".
    cmbNumDidDigits->setCurrentIndex(did >= 1 && did <= 31 ? did - 1 : 31);
    seT3timeout->setValue(r2->rxT3timeout);
  } else if (auto* f = dynamic_cast<KDB_Cas::TFxsProfile*>(p)) {
    // Only the busy tone shows as checked; every other value appears unchecked.
    cbOnOrigDisc->setChecked(f->OnOrigDisc == KDB_Cas::CP_Enum::CP_BUSY_TONE);
    cbOnOTermDisc->setChecked(f->OnOTermDisc == KDB_Cas::CP_Enum::CP_BUSY_TONE);
  } else if (auto* s = dynamic_cast<KDB_SipProfiles::TSIPProfile*>(p)) {
    cbHideAlgReinvite->setChecked(s->hide_alg_reinvite);
    rbRequestURI->setChecked(s->destination_source == KDB_SipProfiles::TDestinationSource::dsREQUEST_URI);
    rbToHeader->setChecked(s->destination_source == KDB_SipProfiles::TDestinationSource::dsTO_FIELD);
    rbDiversion->setChecked(s->destination_source == KDB_SipProfiles::TDestinationSource::dsDIVERSION);
  }
  const bool editable = FEditAllowed && p && !IsDefaultRow(row);
  // Controls are switched one by one and the group boxes skipped, so a read-only profile keeps its
  // frames active while its values are greyed. The labels inside are greyed as well.
  for (QObject* o : FPages[PageOf(FMode)]->findChildren<QWidget*>())
    if (auto* w = qobject_cast<QWidget*>(o); w && !qobject_cast<QGroupBox*>(w)) w->setEnabled(editable);
  FFilling = false;
  // The commands depend on the current row too, so they are refreshed with every page shown.
  UpdateCommands();
}

// Stores the whole page, not just the control that changed, into the current user profile. It
// ignores signals raised by filling, and it never writes to a default record, which belongs to the
// module.
void TdlgIDSNProfiles::WriteBack() {
  if (FFilling) return;
  const int row = CurrentRow();
  TKDBObject* p = RowProfile(row);
  if (!p || IsDefaultRow(row) || !FEditAllowed) return;
  if (auto* r = dynamic_cast<KDB_Isdn::TIsdnProfile*>(p)) {
    r->clgPresInd = KDB_Isdn::TPresInd(comboValue(cbPresentInd));
    r->clgScrnInd = KDB_Isdn::TScrnInd(comboValue(cbScreenInd));
    r->clgTypeOfNum = KDB_Isdn::TNumType(comboValue(cbCallingNumberType));
    r->clgNumPlan = KDB_Isdn::TNumPlan(comboValue(cbCallingNumberingPlan));
    r->cldTypeOfNum = KDB_Isdn::TNumType(comboValue(cbCalledNumberType));
    r->cldNumPlan = KDB_Isdn::TNumPlan(comboValue(cbCalledNumberingPlan));
    // The hidden box says nothing about a profile where overlap does not apply, so that state is
    // kept instead of turning into "no".
    if (r->OverlapRx != KDB_Isdn::TOverlapRx::IOVERLAP_NA)
      r->OverlapRx = chbOverlap->isChecked() ? KDB_Isdn::TOverlapRx::IOVERLAP_YES : KDB_Isdn::TOverlapRx::IOVERLAP_NO;
  } else if (auto* r2 = dynamic_cast<KDB_MfR2::TR2Profile*>(p)) {
    r2->txSendClgNum = cbSendClgNum->isChecked();
    r2->txClgCategory = seClgCategory->value();
    r2->rxGetClgNum = cbGetClgNum->isChecked();
    // Reads the item data, not the index: "Automatic" is stored as 32.
    r2->rxNumDidDigits = cmbNumDidDigits->currentData().toInt();
    r2->rxT3timeout = seT3timeout->value();
  } else if (auto* f = dynamic_cast<KDB_Cas::TFxsProfile*>(p)) {
    // The box knows two outcomes, so a stored value is always either the busy tone or silence.
    f->OnOrigDisc = cbOnOrigDisc->isChecked() ? KDB_Cas::CP_Enum::CP_BUSY_TONE : KDB_Cas::CP_Enum::CP_SILENCE;
    f->OnOTermDisc = cbOnOTermDisc->isChecked() ? KDB_Cas::CP_Enum::CP_BUSY_TONE : KDB_Cas::CP_Enum::CP_SILENCE;
  } else if (auto* s = dynamic_cast<KDB_SipProfiles::TSIPProfile*>(p)) {
    s->hide_alg_reinvite = cbHideAlgReinvite->isChecked();
    // The request URI is also the result when no button is checked.
    s->destination_source = rbToHeader->isChecked()    ? KDB_SipProfiles::TDestinationSource::dsTO_FIELD
                            : rbDiversion->isChecked() ? KDB_SipProfiles::TDestinationSource::dsDIVERSION
                                                       : KDB_SipProfiles::TDestinationSource::dsREQUEST_URI;
  }
}

// Duplicate needs just a current row, default or not, while Delete needs a user profile. New does
// not depend on the row at all.
void TdlgIDSNProfiles::UpdateCommands() {
  const int row = CurrentRow();
  const bool current = RowProfile(row) != nullptr;
  aProfNew->setEnabled(FEditAllowed && FMode != pm_PCM && FMode != pm_BRI);
  aProfDuplicate->setEnabled(FEditAllowed && current);
  aProfDelete->setEnabled(FEditAllowed && current && !IsDefaultRow(row));
}

// PRI has no class of its own and uses the base dialog. The separate classes give the other kinds
// their own meta-objects, by which RegisterProfileWrappers assigns test wrappers.
TdlgIDSNProfiles* CreateProfilesDialog(QWidget* owner, TISDNProfMode mode, const TProfListHolder& holder, bool editAllowed) {
  switch (mode) {
    case pm_BRI: return new TdlgBRIProfiles(owner, mode, holder, editAllowed);
    case pm_MFR2: return new TdlgMFR2Profiles(owner, mode, holder, editAllowed);
    case pm_FXS: return new TdlgFXSProfiles(owner, mode, holder, editAllowed);
    case pm_SIP: return new TdlgSIPProfiles(owner, mode, holder, editAllowed);
    default: return new TdlgIDSNProfiles(owner, mode, holder, editAllowed);
  }
}

// ---- the UI-test wrappers ------------------------------------------------------------------

namespace {

class TUTC_PRIWrapper : public TUTCFormWrapper {
public:
  // The cast may give null for another kind of control, so each command below tests F first and
  // reports failure.
  explicit TUTC_PRIWrapper(QWidget* control) : TUTCFormWrapper(control), F(UTCCast<TdlgIDSNProfiles>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTC_PRIWrapper(control); }

  int UTCCommand() override {
    if (!F) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("OK")) return SimpleButton(F->BitBtn1);
    if (c == QLatin1String("Close")) return SimpleButton(F->BitBtn2);
    if (c == QLatin1String("New")) return SimpleAction(F->aProfNew);
    if (c == QLatin1String("Delete")) return SimpleAction(F->aProfDelete);
    // One table serves all kinds of profiles. That works because every page's controls exist in
    // every mode.
    const std::pair<const char*, QCheckBox*> checks[] = {{"SendANI", F->cbSendClgNum},         {"RequestANI", F->cbGetClgNum},
                                                         {"Outgoing", F->cbOnOrigDisc},        {"Incoming", F->cbOnOTermDisc},
                                                         {"ReceiveOvelap", F->chbOverlap},     {"DoNotSendReInvite", F->cbHideAlgReinvite}};
    for (const auto& [name, box] : checks)
      if (c == QLatin1String(name)) return DoCheckBox(box, P2());
    // Checking the button emits toggled, so WriteBack stores the choice just as it does after a
    // click.
    if (c == QLatin1String("RequestURI")) {
      F->rbRequestURI->setChecked(true);
      return 0;
    }
    if (c == QLatin1String("ToHeader")) {
      F->rbToHeader->setChecked(true);
      return 0;
    }
    return -1;
  }

  bool UTCSet() override {
    if (!F) return false;
    const QString n = CmdName();
    const std::pair<const char*, QWidget*> fields[] = {
        {"CallingCategory", F->seClgCategory},          {"DIDLength", F->cmbNumDidDigits},
        {"T3Timeout", F->seT3timeout},                  {"PresentIndicator", F->cbPresentInd},
        {"ScreenIndicator", F->cbScreenInd},            {"CallingTypeOfNumber", F->cbCallingNumberType},
        {"CallingNumberingPlan", F->cbCallingNumberingPlan}, {"CalledTypeOfNumber", F->cbCalledNumberType},
        {"CalledNumberingPlan", F->cbCalledNumberingPlan}};
    for (const auto& [name, control] : fields)
      if (n == QLatin1String(name)) return SetText(control, P2());
    return false;  // "ANILength" has no control
  }

  // Defaults are searched first, in row order, and the name must match exactly. The page is filled
  // explicitly, so the commands that follow act on the row found.
  bool UTCTableFind() override {
    if (!F) return false;
    for (int i = 0; i < F->RowCount(); ++i)
      if (*TdlgIDSNProfiles::DisplayOf(F->RowProfile(i)) == P2()) {
        F->pvgProtocols->SetDataRow(i);
        F->ShowProfile();
        return true;
      }
    return false;
  }

  // The name of the current profile; answered true also when no row is current.
  bool UTCTableSet() override {
    if (!F) return false;
    // Goes through the grid's name column rather than the record.
    if (F->CurrentRow() >= 0) PvGridSetText(F->pvgProtocols, 0, F->CurrentRow(), P2());
    return true;
  }

private:
  TdlgIDSNProfiles* F;
};

// The descendants' wrappers do exactly what the base's does.
class TUTC_FXSProfileWrapper : public TUTC_PRIWrapper {
public:
  using TUTC_PRIWrapper::TUTC_PRIWrapper;
  // Each class needs its own static Create, because registration takes a plain function that
  // returns the wrapper.
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTC_FXSProfileWrapper(control); }
};
class TUTC_SIPProfileWrapper : public TUTC_PRIWrapper {
public:
  using TUTC_PRIWrapper::TUTC_PRIWrapper;
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTC_SIPProfileWrapper(control); }
};
class TUTC_MFR2ProfileWrapper : public TUTC_PRIWrapper {
public:
  using TUTC_PRIWrapper::TUTC_PRIWrapper;
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTC_MFR2ProfileWrapper(control); }
};

}  // namespace

// May be called repeatedly: the flag lets only the first call register, so no class is registered
// twice.
void RegisterProfileWrappers() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterFormWrapper(&TdlgIDSNProfiles::staticMetaObject, &TUTC_PRIWrapper::Create);
  RegisterFormWrapper(&TdlgFXSProfiles::staticMetaObject, &TUTC_FXSProfileWrapper::Create);
  RegisterFormWrapper(&TdlgSIPProfiles::staticMetaObject, &TUTC_SIPProfileWrapper::Create);
  RegisterFormWrapper(&TdlgMFR2Profiles::staticMetaObject, &TUTC_MFR2ProfileWrapper::Create);
}
