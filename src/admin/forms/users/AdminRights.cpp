/*
 * Shows one administrator profile as a two-level tree in a grid and turns clicks on its check
 * boxes into access values of that profile. The tree is built once in the constructor and holds no
 * access values itself: reads go through Granted or GetState to the current profile, so a repaint
 * is enough to show a change. Edits enter through SetCellValue, which calls SetNewState for one
 * right or for each right of a section. The grid keeps raw pointers to the nodes and leaves as its
 * row data, so the tree must stay unchanged while the grid uses it.
 */
#include "core/ServerRecords.h"
#include "forms/users/AdminRights.h"

#include <QPainter>

#include "common/AdminGlyphs.h"
#include "core/Globals.h"
#include "core/MessageDlg.h"
#include "core/VelmProfiles.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"


namespace admin_rights_detail {

// A row handle is the pointer that GetRootChild or GetNodeChild stored in info.Data. The cast back
// relies on TRightsRow being the sole base of nodes and leaves, so that both start at the same
// address.
const TRightsRow* RowOf(VelmGrid::TRowData row) { return static_cast<const TRightsRow*>(row); }
// Gives null for a leaf as well as for a null row, so callers can use the result as a type test.
// IsSection decides which downcast is valid and must agree with the real type.
const TTreeNode* NodeOf(VelmGrid::TRowData row) {
  const TRightsRow* r = RowOf(row);
  return r && r->IsSection ? static_cast<const TTreeNode*>(r) : nullptr;
}
const TTreeLeaf* LeafOf(VelmGrid::TRowData row) {
  const TRightsRow* r = RowOf(row);
  return r && !r->IsSection ? static_cast<const TTreeLeaf*>(r) : nullptr;
}

}  // namespace admin_rights_detail


// Both pointers are borrowed and may be null. An empty profile list leaves no current profile,
// which shows every box as unchecked.
TAdminRightsMediator::TAdminRightsMediator(VelmGrid::TVedavoGrid* grid, TVelmAdminProfiles* profiles)
    : FGrid(grid), FProfiles(profiles) {
  CreateTree();
  // The question is a replaceable function, so SetNewState can be run without opening a dialog. A
  // replacement must return mrYes to let the change through.
  AskWarning = [](const QString& text) { return ShowWarningQuestionDlg(text); };
  FAdminProfile = profiles && profiles->Count() > 0 ? profiles->AdminProfiles(0) : nullptr;
  // Installed last, so that the tree and the profile are in place by the time the grid can ask for
  // rows.
  if (FGrid) FGrid->SetMediator(this);
}

TAdminRightsMediator::~TAdminRightsMediator() {
  // The grid must still exist here. It is detached only when this mediator is the installed one,
  // so a successor that has taken over the grid stays connected.
  if (FGrid && FGrid->Mediator() == this) FGrid->SetMediator(nullptr);
}

void TAdminRightsMediator::SetupGrid(VelmGrid::TVedavoGrid* grid) {
  // Existing columns are dropped first, so a second call does not add the three columns again.
  grid->SetColumnsCount(0);
  grid->SetDefaultRowHeight(20);
  grid->SetSelectionType(VelmGrid::TSelectionType::stOneCell);
  struct Column {
    const char* caption;
    int tag, width;
  } columns[] = {{"Admin right", colTitle, 224}, {"View", colView, 39}, {"Modify", colModify, 45}};
  for (const Column& c : columns) {
    VelmGrid::TVedavoGridColumn* col = grid->AddColumn();
    // The tag, not the position, identifies a column in the mediator's methods, so it has to be
    // one of colTitle, colView and colModify.
    col->SetTag(c.tag);
    col->SetHeaderCaption(QString::fromLatin1(c.caption));
    col->SetWidth(c.width);
    col->SetSortable(false);
    col->SetResizeable(c.tag == colTitle);
    if (c.tag == colTitle) col->SetShowTree(true);
  }
}

// Starts a section and makes it the target of the X calls that follow. The nodes are held by
// unique_ptr, so their addresses survive the growth of FTree.
void TAdminRightsMediator::Subtree(const char* title) {
  FTree.push_back(std::make_unique<TTreeNode>(QString::fromLatin1(title)));
  FCurrentNode = FTree.back().get();
}

// Appends a right to the section opened last. Subtree must have been called before, since
// FCurrentNode is dereferenced without a test.
void TAdminRightsMediator::X(const char* title, int right, TRightAbilities abilities) {
  FCurrentNode->Rights.push_back(std::make_unique<TTreeLeaf>(QString::fromLatin1(title), right, abilities));
}

// The order of the calls is the order of the rows. A right listed here is also picked up by
// CopyProfile and by the state of its section.
void TAdminRightsMediator::CreateTree() {
  Subtree("Provision");
  X("System Clock", IPC_DBMgr::artSystemClock, raBoth);
  X("System Settings", IPC_DBMgr::artSystemSettings, raBoth);
  X("Locations", IPC_DBMgr::artLocations, raBoth);
  X("SIP and RTP", IPC_DBMgr::artSIPandRTP, raBoth);
  X("Analog FXO", IPC_DBMgr::artProvFXO, raBoth);
  X("Analog FXS", IPC_DBMgr::artProvFXS, raBoth);
  X("PCM", IPC_DBMgr::artProvPCM, raBoth);
  X("BRI interfaces", IPC_DBMgr::artProvBRI, raBoth);
  X("SIP Servers", IPC_DBMgr::artSIPServers, raBoth);
  X("VPN Configuration", IPC_DBMgr::artVPNConfiguration, raBoth);
  X("Codecs Configuration", IPC_DBMgr::artCodecs, raBoth);
  X("SBC Configuration", IPC_DBMgr::artALG, raBoth);
  Subtree("Configure");
  X("Dial Plan", IPC_DBMgr::artCMDialPlan, raBoth);
  X("Phone Services", IPC_DBMgr::artPhoneServices, raBoth);
  X("System Services", IPC_DBMgr::artSystemServices, raBoth);
  X("Users", IPC_DBMgr::artCMUserAccounts, raBoth);
  X("Profiles (except Administrators)", IPC_DBMgr::artCMNonAdminProfiles, raBoth);
  X("Administrator Profiles", IPC_DBMgr::artCMAdminAccounts, raBoth);
  X("Voice Mail Limits", IPC_DBMgr::artVMLimits, raBoth);
  X("Devices", IPC_DBMgr::artCMDevices, raBoth);
  X("Assignment (of devices to users)", IPC_DBMgr::artDevUserAssign, raBoth);
  X("Music on Hold", IPC_DBMgr::artMusicOnHold, raBoth);
  X("Holidays", IPC_DBMgr::artHolidays, raBoth);
  X("Timeouts", IPC_DBMgr::artTimeouts, raBoth);
  X("System Speed Dials", IPC_DBMgr::artSystemSpeedDial, raBoth);
  X("Email Notification", IPC_DBMgr::artEmailNotification, raBoth);
  X("MS Exchange", IPC_DBMgr::artMSExchange, raBoth);
  X("EMPS Settings", IPC_DBMgr::artEMPS, raBoth);
  X("Fax Cover Pages", IPC_DBMgr::artFaxCoverPages, raBoth);
  X("Call Attached Data", IPC_DBMgr::artCAD, raBoth);
  X("Outbound Dialer", IPC_DBMgr::artOutboundDialerConfig, raBoth);
  Subtree("Network");
  X("Interfaces", IPC_DBMgr::artInterfaces, raBoth);
  X("Security Policy Manager", IPC_DBMgr::artSPM, raBoth);
  X("Firewall and NAT", IPC_DBMgr::artFirewallAndNAT, raBoth);
  X("Routes", IPC_DBMgr::artRoutes, raBoth);
  Subtree("Voice Mail and AA");
  X("Scripts", IPC_DBMgr::artVXMLScripts, raBoth);
  X("Script Selection", IPC_DBMgr::artAAWorkflow, raBoth);
  Subtree("Operator, Hunt and ACD Groups");
  X("Create, delete and modify", IPC_DBMgr::artACDFullRights, raBoth);
  // With raModify the View column stays empty for this right, and GetState leaves it out when it
  // works out the section's View box.
  X("Modify Groups that user supervises", IPC_DBMgr::artACDSuperVisorRights, raModify);
  Subtree("Maintenance");
  X("Backup", IPC_DBMgr::artBackup, raBoth);
  X("Restore", IPC_DBMgr::artRestore, raBoth);
  X("Scheduled Backup", IPC_DBMgr::artSchedBackup, raBoth);
  X("Syslog", IPC_DBMgr::artSyslog, raBoth);
  X("System Sounds", IPC_DBMgr::artSystemSounds, raBoth);
  X("Security Certificate Management", IPC_DBMgr::artCertificateManager, raBoth);
  X("Update Firmware", IPC_DBMgr::artUpdateFirmware, raModify);
  X("Rollback to Old Firmware", IPC_DBMgr::artRollbackFirmware, raModify);
  X("Install Velmmobile Software", IPC_DBMgr::artUpdateVelmmobile, raModify);
  X("Clean Install", IPC_DBMgr::artCleanInstall, raModify);
  X("Shutdown", IPC_DBMgr::artShutdown, raModify);
  X("Configure Velmnetwork", IPC_DBMgr::artGroupConfigure, raBoth);
  X("Leave Velmnetwork", IPC_DBMgr::artGroupLeave, raModify);
  X("Archive", IPC_DBMgr::artArchiveConfig, raBoth);
  X("VelmWren Slaves", IPC_DBMgr::artVelmWrenSlaves, raBoth);
  X("Velmcluster", IPC_DBMgr::artCluster, raBoth);
  Subtree("View");
  X("Sessions", IPC_DBMgr::artViewSessions, raView);
  X("Can Disconnect Sessions", IPC_DBMgr::artDisconnectSession, raModify);
  X("CDR Reports", IPC_DBMgr::artCDRReports, raView);
  X("Direre/VelmIE & CSTA status", IPC_DBMgr::artClientStatus, raView);
  X("Device Status", IPC_DBMgr::artDeviceStatus, raView);
  X("Phone Numbers", IPC_DBMgr::artPhoneNumbers, raView);
  // The title also occurs under Configure, but with a different right. Titles are therefore no
  // key; the right number is what ties a leaf to the profile.
  X("System Services", IPC_DBMgr::artViewSystemServices, raView);
  X("Voice Mail and Fax usage", IPC_DBMgr::artViewVMandFax, raView);
  X("Outbound Dialer Campaigns", IPC_DBMgr::artOutboundDialerMonitoring, raBoth);
  X("Circuit Status", IPC_DBMgr::artCircuitStatus, raView);
  X("SIP Monitor", IPC_DBMgr::artSIPStatus, raView);
  X("View SIP server and ITSP status", IPC_DBMgr::artViewSIPandITSPStatus, raView);
  X("SIP Call Monitor", IPC_DBMgr::artSIPMonitoring, raView);
  X("Voice Services and Auto Attendant Monitor", IPC_DBMgr::artVoiceServicesAndAAMonitoring, raView);
  X("Hardware Monitor", IPC_DBMgr::artHardware, raView);
  X("System Monitors", IPC_DBMgr::artSystemMonitors, raView);
  Subtree("Support");
  X("Vedavo Support Server", IPC_DBMgr::artSupportCenter, raModify);
  X("Internal Log Configuration", IPC_DBMgr::artInternalLogConfig, raBoth);
  X("Download Log Files", IPC_DBMgr::artDownloadLogFiles, raBoth);
  FCurrentNode = nullptr;
}

// Null is accepted and means that nothing is granted. Passing the current profile again returns
// early without a repaint, so a caller that changed its rights directly has to refresh the grid
// itself.
void TAdminRightsMediator::SetAdminProfile(TVelmAdminProfile* profile) {
  if (profile == FAdminProfile) return;
  FAdminProfile = profile;
  if (FGrid) {
    FGrid->UpdateRowCount();
    FGrid->viewport()->update();
  }
}

bool TAdminRightsMediator::IsDefaultProfile() const {
  if (!FAdminProfile || !FProfiles) return false;
  // Without an "Administrator" profile no profile is the default one.
  const DB_ID def = FProfiles->GetNetAdminProfileId();
  // The test against NullDB_ID comes first because a profile whose own id is still null would
  // otherwise equal the missing default id.
  return DB_IDCmp(def, NullDB_ID) != 0 && DB_IDCmp(FAdminProfile->ProfileId(), def) == 0;
}

// Governs the grid in two ways: SetCellEditType offers no editor when this is false, and the
// drawing methods turn the text and the section glyphs grey.
bool TAdminRightsMediator::RightsCanBeEdited() const {
  return HasEditRight(IPC_DBMgr::artCMAdminAccounts) && !IsDefaultProfile();
}

// Copies the raw access values, without the dependency rules of SetNewState. Unlike SetCellValue,
// it does not call SetStateModifiedIfNotNew on the target.
void TAdminRightsMediator::CopyProfile(const TVelmAdminProfile& src, TVelmAdminProfile& dest) const {
  for (const auto& node : FTree)
    for (const auto& leaf : node->Rights) dest.SetRight(leaf->Right, src.GetRight(leaf->Right));
}

bool TAdminRightsMediator::Granted(const TTreeLeaf& leaf, bool modify) const {
  return FAdminProfile && (modify ? FAdminProfile->CanModify(leaf.Right) : FAdminProfile->CanView(leaf.Right));
}

// Only leaves that have a box in the asked column count. In the View section just two of the
// sixteen rights offer Modify, so granting those two gives gsAllChecked. A section without any box
// in the column gives gsAllUnchecked.
TGroupState TAdminRightsMediator::GetState(const TTreeNode& node, bool modify) const {
  bool checked = false, unchecked = false;
  for (const auto& leaf : node.Rights) {
    if (leaf->Offers(modify)) (Granted(*leaf, modify) ? checked : unchecked) = true;
  }
  if (!checked) return gsAllUnchecked;
  return unchecked ? gsBoth : gsAllChecked;
}

int TAdminRightsMediator::GetRootChildrenCount(VelmGrid::TVedavoGrid*) { return int(FTree.size()); }

void TAdminRightsMediator::GetRootChild(VelmGrid::TVedavoGrid*, int i, VelmGrid::TVedavoGridRowInfo& info) {
  info.Data = FTree.at(size_t(i)).get();
  info.HasChildren = VelmGrid::THasChildren::chYes;
  // Sections start open, so the rights are visible without a click.
  info.Expanded = true;
}

int TAdminRightsMediator::GetNodeChildrenCount(VelmGrid::TVedavoGrid*, VelmGrid::TRowData node) {
  const TTreeNode* n = admin_rights_detail::NodeOf(node);
  return n ? int(n->Rights.size()) : 0;
}

void TAdminRightsMediator::GetNodeChild(VelmGrid::TVedavoGrid*, VelmGrid::TRowData node, int i, VelmGrid::TVedavoGridRowInfo& info) {
  const TTreeNode* n = admin_rights_detail::NodeOf(node);
  if (!n) return;
  info.Data = n->Rights.at(size_t(i)).get();
  info.HasChildren = VelmGrid::THasChildren::chNo;
  info.Indent = 24;
}

QVariant TAdminRightsMediator::GetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, VelmGrid::TGetCellValuePurpose purpose) {
  const TRightsRow* r = admin_rights_detail::RowOf(row);
  if (!r) return QString();
  if (tag == colTitle) return r->Title;
  if (tag != colView && tag != colModify) return QString();
  const bool modify = tag == colModify;
  if (const TTreeLeaf* leaf = admin_rights_detail::LeafOf(row)) {
    if (!leaf->Offers(modify)) return QString();
    return Granted(*leaf, modify);
  }
  // A section has no value to display, because CustomDrawDataCell paints its three-state box. For
  // editing, a mixed section reads as checked: with one of four rights granted the value is true.
  if (purpose != VelmGrid::TGetCellValuePurpose::gvForEdit) return QString();
  return GetState(*admin_rights_detail::NodeOf(row), modify) != gsAllUnchecked;
}

// Applies one click to one right; FAdminProfile must be set, which SetCellValue ensures. The group
// flag suppresses the question about viewing users: when the whole section is cleared, the loop in
// SetCellValue reaches the two profile rights by itself.
void TAdminRightsMediator::SetNewState(bool value, int right, int column, bool group) {
  TVelmAdminProfile& p = *FAdminProfile;
  // Granting a profile right grants viewing users.
  if (value && (right == IPC_DBMgr::artCMAdminAccounts || right == IPC_DBMgr::artCMNonAdminProfiles) && p.GetRight(IPC_DBMgr::artCMUserAccounts) == IPC_DBMgr::aatNo)
    p.SetRight(IPC_DBMgr::artCMUserAccounts, IPC_DBMgr::aatView);
  // Taking viewing users away takes the profile rights away, when the administrator agrees.
  if (!group && !value && right == IPC_DBMgr::artCMUserAccounts && column == colView &&
      (p.CanView(IPC_DBMgr::artCMAdminAccounts) || p.CanView(IPC_DBMgr::artCMNonAdminProfiles))) {
    // Nothing has been changed in the profile at this point, so any answer other than mrYes leaves
    // all three rights as they were.
    if (AskWarning(QStringLiteral("Removing the permission to \"view users\" will make profiles inaccessible. "
                                  "Do you want to proceed?")) != mrYes)
      return;
    p.SetRight(IPC_DBMgr::artCMAdminAccounts, IPC_DBMgr::aatNo);
    p.SetRight(IPC_DBMgr::artCMNonAdminProfiles, IPC_DBMgr::aatNo);
  }
  // The two boxes share one value with the steps aatNo, aatView and aatYes. From aatYes, clearing
  // Modify leaves aatView, while clearing View goes straight to aatNo. Setting View keeps an
  // existing aatYes, since writing aatView would take the modify right away.
  if (column == colView) {
    if (!value) p.SetRight(right, IPC_DBMgr::aatNo);
    else if (p.GetRight(right) != IPC_DBMgr::aatYes) p.SetRight(right, IPC_DBMgr::aatView);
  } else if (column == colModify) {
    if (value) p.SetRight(right, IPC_DBMgr::aatYes);
    else if (p.GetRight(right) == IPC_DBMgr::aatYes) p.SetRight(right, IPC_DBMgr::aatView);
  }
}

void TAdminRightsMediator::SetCellValue(VelmGrid::TVedavoGrid* grid, int tag, VelmGrid::TRowData row, const QVariant& value) {
  // The flag drops a nested call that arrives while an edit is still being applied, for instance
  // while the question of SetNewState is open.
  if (FIgnoreSetCellValue || !FAdminProfile || (tag != colView && tag != colModify)) return;
  FIgnoreSetCellValue = true;
  // Clears the flag on every way out, including the early return below and an exception; otherwise
  // all later edits would be ignored.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{FIgnoreSetCellValue};
  const bool on = value.toBool();
  if (const TTreeNode* node = admin_rights_detail::NodeOf(row)) {
    for (const auto& leaf : node->Rights) SetNewState(on, leaf->Right, tag, true);
  } else if (const TTreeLeaf* leaf = admin_rights_detail::LeafOf(row)) {
    SetNewState(on, leaf->Right, tag, false);
  } else {
    return;
  }
  FAdminProfile->SetStateModifiedIfNotNew();
  // The whole viewport is redrawn because one click can alter other rows too: the section's box,
  // or the user and profile rights that depend on each other.
  if (grid) grid->viewport()->update();
}

void TAdminRightsMediator::SetDataCellDrawAttributes(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData, VelmGrid::TVedavoGridCellDrawState,
                                                     VelmGrid::TFont& font, VelmGrid::TBrush& brush,
                                                     VelmGrid::TCellDrawAttributes& attr) {
  brush.Color = VelmGrid::clWindow;
  font.Color = RightsCanBeEdited() ? VelmGrid::clWindowText : VelmGrid::clGray;
  if (tag != colTitle) attr.Alignment = VelmGrid::TAlignment::taCenter;
}

void TAdminRightsMediator::CustomDrawDataCell(VelmGrid::TVedavoGrid* grid, int tag, VelmGrid::TRowData row, VelmGrid::TVedavoGridCellDrawState,
                                              QRect& rect) {
  const TTreeNode* node = admin_rights_detail::NodeOf(row);
  QPainter* canvas = grid ? grid->Canvas() : nullptr;
  // Leaves are left to the grid, which gets their boolean from GetCellValue; only section boxes
  // are painted here.
  if (!node || !canvas || (tag != colView && tag != colModify)) return;
  const TGroupState s = GetState(*node, tag == colModify);
  const TCommonGlyphKind glyph = s == gsAllChecked ? cgkFlatChecked : s == gsAllUnchecked ? cgkFlatUnChecked : cgkFlatUnknown;
  const QColor text = QColor::fromRgba(RightsCanBeEdited() ? VelmGrid::clWindowText : VelmGrid::clGray);
  // The glyph's black is replaced by the text colour, so the section boxes turn grey together with
  // the text when the profile is locked.
  DrawCommonGlyphColorReplace(glyph, *canvas, rect, Qt::black, text);
}

void TAdminRightsMediator::SetCellEditType(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, VelmGrid::TEditType& editType) {
  editType = VelmGrid::TEditType::etNone;
  if (!RightsCanBeEdited() || (tag != colView && tag != colModify)) return;
  // A section row yields no leaf and passes this test, so it gets a check box in both columns.
  if (const TTreeLeaf* leaf = admin_rights_detail::LeafOf(row); leaf && !leaf->Offers(tag == colModify)) return;
  editType = VelmGrid::TEditType::etCheckBox;
}
