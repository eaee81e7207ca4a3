/*
 * Shows the FXO ports and voice groups in two grids, lets them be edited, calibrated and saved,
 * and offers the same window to automated UI tests. The grids hold no data: two mediators read and
 * write the adapter's working copies directly, and a stored cell goes through PortStored or
 * GroupStored, which marks the node for restart where needed, validates it and updates the
 * buttons. InitLoad fills the copies and takes a snapshot in FLoaded, against which later user
 * edits are detected. Messages about reconnects or outside changes cause a reload, but while
 * calibration is running they are held back by a counter and played afterwards. Saving validates
 * first and then queues the whole adapter in a transaction.
 */
#include "AnalogFXOForm.h"

#include "AdapterPSTN.h"
#include "PSTNApply.h"
#include "AnalogProvisioning.h"
#include "CallRouting.h"
#include "FXOCalibrationDialogs.h"
#include "PSTNNodeBridge.h"
#include "PSTN_Protocols.h"
#include "common/DrawTools.h"
#include "common/VelmAdminStr.h"
#include "common/VelmIni.h"
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/ModelFeatures.h"
#include "core/SystemController.h"
#include "core/SystemServices.h"
#include "core/UTCResident.h"
#include "core/VelmExceptions.h"
#include "core/WindowRegistry.h"
#include "grid/SmallDialogs.h"
#include "grid/StrictVelmControls.h"
#include "grid/VedavoGrid.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MessageBus.h"
#include "utc/UTCWrapper.h"

#include <QAction>
#include <QActionGroup>
#include <stdexcept>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QSpinBox>
#include <QSplitter>
#include <QVBoxLayout>

using KDB_Circuits::TFXOCircuit;
using KDB_Circuits::TFXOCircuitList;
using KDB_Circuits::TFXOConfiguration;
using KDB_Circuits::t_fxo_voice_group;
using VelmGrid::TEditType;
using VelmGrid::TGetCellValuePurpose;
using VelmGrid::TRowData;
using VelmGrid::TVedavoGrid;
using VelmGrid::TVedavoGridColumn;
using VelmGrid::TVedavoGridMediator;
using VelmGrid::TVedavoGridRowInfo;

namespace AnalogFXOUi {

constexpr int kRightProvFXO = 34;  // artProvFXO
// The position of a text is the numeric value of PSTNDirectionEnum: GetCellValue looks the text up
// by int(direction), and SetCellValue turns indexOf back into the enum. "Outbound" is at 1, so
// choosing it stores PSTNDirectionEnum(1). Reordering the list would change what gets stored.
const QStringList& DirectionNames() {
  static const QStringList n = {QStringLiteral("Inbound"), QStringLiteral("Outbound"), QStringLiteral("Bidirectional")};
  return n;
}
// Paired by position with AnalogUsageEnum in the same way as the direction names, so texts and
// enum must stay in the same order.
const QStringList& UsageNames() {
  static const QStringList n = {QStringLiteral("Voice Only"), QStringLiteral("Fax Only")};
  return n;
}
// Characters a group name may hold.
QString CleanGroupName(const QString& text) {
  // Keeps ASCII letters and digits and the listed punctuation, drops everything else, spaces
  // included, and then cuts to 31 characters. "Fax group #2" becomes "Faxgroup2". Dropping comes
  // before cutting, so removed characters do not count towards the 31.
  QString out;
  for (QChar c : text)
    if (c.isLetterOrNumber() && c.unicode() < 128 ? true : QStringLiteral("!'()*-._~").contains(c)) out += c;
  return out.left(31);
}
// Text that is blank, not a number or too large for an int gives 0, so a caller can't tell it from
// a typed 0. The channel columns accept that 0, while the DID digits column refuses it because its
// range starts at 1.
int ToNumber(const QString& text) {
  bool ok = false;
  const int n = text.trimmed().toInt(&ok);
  return ok ? n : 0;
}
// "Warning": fax groups that no service takes calls from; "Show me.." opens the call groups window.
TFXOConfiguration* ConfigOf(const TKDBObject* obj) {
  // The configuration is found as the direct KDB parent of a port or group. The result is null for
  // a null object or another kind of parent, which is why the callers test it before use.
  return obj ? dynamic_cast<TFXOConfiguration*>(obj->KDBParent()) : nullptr;
}

}  // namespace AnalogFXOUi

// A notice, not a question: OK and "Show me.." both accept, and SaveData ignores the result, so
// saving goes on whichever button closes it.
TfrmAnalogFXOConfirm::TfrmAnalogFXOConfirm(QWidget* owner, bool showMe) : TVelmDialog(owner) {
  setObjectName(QStringLiteral("frmAnalogFXOConfirm"));
  setWindowTitle(QStringLiteral("Warning"));
  auto* v = new QVBoxLayout(this);
  v->addWidget(new QLabel(QStringLiteral("You must assign fax groups to an Operator, ACD, Inbound Call Center, or Hunt Group!"), this));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnShowMe = new QPushButton(QStringLiteral("Show me.."), this);
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnShowMe->setVisible(showMe);
  for (QPushButton* b : {btnOK, btnShowMe, btnHelp}) buttons->addWidget(b);
  v->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  // The call groups window, in the main window's frame.
  connect(btnShowMe, &QPushButton::clicked, this, [this] {
    // The owner handed over is this dialog's parent, because the dialog is a local variable of
    // SaveData and is gone soon after accept ends its modal loop.
    if (TWindowRegistry::IsRegistered(QStringLiteral("TfrmACDConfig")))
      TWindowRegistry::Invoke(QStringLiteral("TfrmACDConfig"), parentWidget());
    accept();
  });
}

// Feeds the ports grid. A row is a borrowed TFXOCircuit pointer of the adapter's copy, so an edit
// changes that copy at once, and Apply merely stores it. Display, editor choice and storing share
// the Editable and GainRange rules, so that a cell offers an editor where SetCellValue would take
// a value.
class TFXOPortsMediator : public TVedavoGridMediator {
public:
  explicit TFXOPortsMediator(TfrmAnalogInterfacesFXO* form) : FForm(form) {}
  int GetRootChildrenCount(TVedavoGrid*) override { return std::max(0, FForm->FXOProvision().circuit_count()); }
  // The index counts the circuits the adapter currently shows, so a node filter changes which port
  // a row stands for. The row count has to be refreshed after each filter change.
  void GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& info) override { info.Data = FForm->FXOProvision().Circuit(i); }
  QVariant GetCellValue(TVedavoGrid*, int tag, TRowData row, TGetCellValuePurpose) override {
    using F = TfrmAnalogInterfacesFXO;
    const auto* c = static_cast<const TFXOCircuit*>(row);
    if (!c) return QString();
    // A disabled port shows just its number, system name and check box. This depends on those
    // three columns having the lowest tags. The hidden values stay in the port and reappear when
    // it is enabled again.
    if (!c->enabled && tag > F::pcEnabled) return QString();
    switch (tag) {
      case F::pcNo: return QString::number(c->fxo_no);
      case F::pcVelmName: return FForm->FXOProvision().SystemNameByObj(c);
      case F::pcEnabled: return c->enabled;
      case F::pcProtocol: return PSTNProtocols().FXO.Name2Display(c->ProtocolName);
      case F::pcGroup: {
        const TFXOConfiguration* config = AnalogFXOUi::ConfigOf(c);
        return config ? PSTNGroups::FXOGetVoiceGroupNameByNumber(*config, c->voice_group_no) : QString();
      }
      case F::pcTxGain: return QString::number(c->tx_gain);
      case F::pcRxGain: return QString::number(c->rx_gain);
      case F::pcLastCalibrated: return FXOCalibration::CalibrDateText(*c);
      case F::pcSummary: return FXOCalibration::CalibrSummary(*c);
      default: return QString();
    }
  }
  // Input that does not fit makes the method return before PortStored, so the port keeps its old
  // value and its node is not marked for restart.
  void SetCellValue(TVedavoGrid*, int tag, TRowData row, const QVariant& value) override {
    using F = TfrmAnalogInterfacesFXO;
    auto* c = static_cast<TFXOCircuit*>(row);
    if (!c || !Editable(tag, *c)) return;
    const QString text = value.toString();
    switch (tag) {
      // The passed value is ignored and the flag is flipped, so storing twice brings the port back
      // to where it was.
      case F::pcEnabled: c->enabled = !c->enabled; break;
      case F::pcProtocol: {
        const QString name = PSTNProtocols().FXO.Display2Name(text);
        if (name.isEmpty()) return;
        c->ProtocolName = name;
        break;
      }
      case F::pcGroup: {
        const TFXOConfiguration* config = AnalogFXOUi::ConfigOf(c);
        // The name is looked up among the groups of the port's own node, since group numbers are
        // counted per node. A blank text or a port without a configuration gives 0 and is refused
        // below.
        const int n = config && !text.trimmed().isEmpty() ? PSTNGroups::FXOGetVoiceGroupNumberByName(*config, text) : 0;
        if (n <= 0) return;  // no group of that name on the port's node
        c->voice_group_no = n;
        break;
      }
      case F::pcTxGain:
      case F::pcRxGain: {
        bool ok = false;
        const int gain = text.trimmed().toInt(&ok);
        // An unknown board gives low above high, so no number is accepted. On board type 5 the
        // transmit range is -16 to 14: 14 is stored, while 15 and an empty text are refused.
        const auto [low, high] = F::GainRange(*c, tag == F::pcTxGain);
        if (!ok || low > high || gain < low || gain > high) return;  // outside the board's range
        (tag == F::pcTxGain ? c->tx_gain : c->rx_gain) = gain;
        break;
      }
      default: return;
    }
    // Changes to Enabled, Protocol and Group mark the node for restart, gain changes do not. The
    // comparison relies on the gain columns having higher tags than pcGroup.
    FForm->PortStored(*c, tag <= F::pcGroup);
  }
  void SetCellEditType(TVedavoGrid*, int tag, TRowData row, TEditType& t) override {
    using F = TfrmAnalogInterfacesFXO;
    const auto* c = static_cast<const TFXOCircuit*>(row);
    t = TEditType::etNone;
    if (!c || !Editable(tag, *c)) return;
    if (tag == F::pcEnabled) t = TEditType::etCheckBox;
    if (tag == F::pcProtocol || tag == F::pcGroup) t = TEditType::etComboBox;
    // A spin edit over the board's range; no editor on a board without a known range.
    if (tag == F::pcTxGain || tag == F::pcRxGain) {
      const auto [low, high] = F::GainRange(*c, tag == F::pcTxGain);
      if (low <= high) t = TEditType::etSpinEdit;
    }
  }
  // The editors are made on first use, then reused for every row, so whatever depends on the row
  // has to be set again on each call. Their Qt parents delete them; the mediator just keeps
  // pointers.
  void SetCellEditControl(TVedavoGrid* grid, int tag, TRowData row, TEditType, QWidget*& editControl) override {
    using F = TfrmAnalogInterfacesFXO;
    const auto* c = static_cast<const TFXOCircuit*>(row);
    if (!c) return;
    if (tag == F::pcTxGain || tag == F::pcRxGain) {
      if (!FSpin) {
        FSpin = new QSpinBox(grid->viewport());
        FSpin->setObjectName(QStringLiteral("seCellGain"));
        FSpin->hide();
      }
      const auto [low, high] = F::GainRange(*c, tag == F::pcTxGain);
      // Neighbouring rows can be on different boards, so the range is set anew for the port being
      // edited. SetCellEditType has already left out ports whose range is empty.
      FSpin->setRange(low, high);
      editControl = FSpin;
      return;
    }
    if (tag != F::pcProtocol && tag != F::pcGroup) return;
    QStringList items;
    if (tag == F::pcProtocol) items = PSTNProtocols().FXO.Displays();
    // The choices are the groups of the port's own node. Groups with a blank name are left out,
    // because SetCellValue finds the group by its name and could not match an empty one.
    if (const TFXOConfiguration* config = AnalogFXOUi::ConfigOf(c); tag == F::pcGroup && config)
      for (int i = 0; i < config->voice_group->Count(); ++i)
        if (!config->voice_group->GetItem(i)->name.trimmed().isEmpty()) items << config->voice_group->GetItem(i)->name;
    if (!FCombo) {
      FCombo = new QComboBox(FForm);
      FCombo->hide();
    }
    FCombo->clear();
    FCombo->addItems(items);
    editControl = FCombo;
  }

private:
  // Needs the edit right and, beyond the Enabled column, an enabled port. The number, system name
  // and the two calibration columns are read only in every case.
  bool Editable(int tag, const TFXOCircuit& c) const {
    return FForm->EditAllowed() && (tag <= TfrmAnalogInterfacesFXO::pcEnabled || c.enabled) &&
           tag != TfrmAnalogInterfacesFXO::pcLastCalibrated && tag != TfrmAnalogInterfacesFXO::pcSummary &&
           tag != TfrmAnalogInterfacesFXO::pcNo && tag != TfrmAnalogInterfacesFXO::pcVelmName;
  }
  TfrmAnalogInterfacesFXO* FForm;
  QComboBox* FCombo = nullptr;
  QSpinBox* FSpin = nullptr;
};

// Feeds the groups grid in the same way as the ports mediator: a row is a borrowed voice group of
// the adapter, and accepted values end in GroupStored. Which cells are open depends on the group's
// direction and usage, so changing one of these can lock or unlock its neighbours.
class TFXOGroupMediator : public TVedavoGridMediator {
public:
  explicit TFXOGroupMediator(TfrmAnalogInterfacesFXO* form) : FForm(form) {}
  int GetRootChildrenCount(TVedavoGrid*) override { return std::max(0, FForm->FXOProvision().voice_group_count()); }
  void GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& info) override { info.Data = FForm->FXOProvision().VoiceGroup(i); }
  QVariant GetCellValue(TVedavoGrid*, int tag, TRowData row, TGetCellValuePurpose purpose) override {
    using F = TfrmAnalogInterfacesFXO;
    const auto* g = static_cast<const t_fxo_voice_group*>(row);
    if (!g) return QString();
    const TFXOConfiguration* config = AnalogFXOUi::ConfigOf(g);
    switch (tag) {
      case F::gcGroup:
        // By number (rows compare as text); equal numbers of different nodes keep the adapter's order.
        if (purpose == TGetCellValuePurpose::gvForSort) {
          // The position is found by a linear search through the shown groups. It makes the sort
          // key unique when two nodes have a group of the same number.
          int at = 0;
          while (at < FForm->FXOProvision().voice_group_count() && FForm->FXOProvision().VoiceGroup(at) != g) ++at;
          // Both parts are padded with zeros because the keys compare as text: unpadded, "10"
          // would come before "2". Group 3 at position 12 becomes "0000000003.000012".
          return QStringLiteral("%1.%2").arg(g->group_no, 10, 10, QLatin1Char('0')).arg(at, 6, 10, QLatin1Char('0'));
        }
        return QString::number(g->group_no);
      case F::gcVelmName: return FForm->FXOProvision().SystemNameByObj(g);
      case F::gcName: return g->name;
      case F::gcDirection: return AnalogFXOUi::DirectionNames().value(int(g->direction));
      // The destination is only hidden while direction or usage rules it out; the stored digits
      // remain and show again when the cell is enabled.
      case F::gcDID: return F::GroupCellEnabled(*g, tag) ? g->alt_extension : QString();
      case F::gcTotal:
        // Counts just the circuits whose hardware is present. DeleteGroup counts absent ones too,
        // so a group showing 0 here can still be refused for deletion.
        return QString::number(config ? PSTNGroups::FXOGetNumOfCircuitsForGroup(*config, g->group_no, true) : 0);
      case F::gcInbound:
        // Shows the number the configuration works out for the group, not the raw
        // reservedIncomingChannels field. SaveData writes this worked-out number back into the
        // field before storing.
        return QString::number(config ? PSTNGroups::FXOGetReservedIncChannelForGroup(*config, g->group_no) : 0);
      case F::gcOutFax: return QString::number(g->outboundFaxChannels);
      case F::gcType: return AnalogFXOUi::UsageNames().value(int(g->usage));
      case F::gcDIDDigits: return QString::number(g->n_did_digits);
      case F::gcRecord: return g->record_calls;
      default: return QString();
    }
  }
  void SetCellValue(TVedavoGrid* grid, int tag, TRowData row, const QVariant& value) override {
    using F = TfrmAnalogInterfacesFXO;
    using KDB_Circuits::PSTNDirectionEnum;
    auto* g = static_cast<t_fxo_voice_group*>(row);
    if (!g || !Editable(tag, *g)) return;
    const QString text = value.toString();
    switch (tag) {
      // Cleaning can leave an empty name, for example from "###". A group with such a name is not
      // offered in the Group list of the ports.
      case F::gcName: g->name = AnalogFXOUi::CleanGroupName(text); break;
      case F::gcDirection: {
        const int i = int(AnalogFXOUi::DirectionNames().indexOf(text));
        if (i < 0) return;
        g->direction = PSTNDirectionEnum(i);
        // An inbound group sends no faxes, so its outbound fax channels drop to 0. Editable then
        // locks that column, which keeps the 0 until the direction changes.
        if (g->direction == PSTNDirectionEnum::INBOUND) g->outboundFaxChannels = 0;
        // The direction also decides the look of other cells in the row, and GroupStored repaints
        // just the ports grid, so this grid is repainted here.
        grid->viewport()->update();
        break;
      }
      case F::gcDID: {
        // Anything that is not a digit is dropped before the cut to 8, so "555-12345" is stored in
        // full as "55512345".
        QString digits;
        for (QChar c : text)
          if (c.isDigit()) digits += c;
        g->alt_extension = digits.left(8);
        break;
      }
      case F::gcInbound: g->reservedIncomingChannels = std::max(0, AnalogFXOUi::ToNumber(text)); break;
      case F::gcOutFax: g->outboundFaxChannels = std::max(0, AnalogFXOUi::ToNumber(text)); break;
      case F::gcType: {
        const int i = int(AnalogFXOUi::UsageNames().indexOf(text));
        if (i < 0) return;
        g->usage = KDB_Circuits::AnalogUsageEnum(i);
        // Changing the usage clears the outbound fax channels whichever way it goes, so a number
        // entered for the earlier usage is not carried over.
        g->outboundFaxChannels = 0;
        grid->viewport()->update();
        break;
      }
      case F::gcDIDDigits: {
        const int n = AnalogFXOUi::ToNumber(text);
        // Outside 1 to 4 the old count stays. Text that is not a number arrives as 0 and is
        // refused here as well.
        if (n < 1 || n > 4) return;
        g->n_did_digits = n;
        break;
      }
      case F::gcRecord: g->record_calls = !g->record_calls; break;
      default: return;
    }
    // Every column but the destination DID marks the node for restart.
    FForm->GroupStored(*g, tag != F::gcDID);
  }
  void SetCellEditType(TVedavoGrid*, int tag, TRowData row, TEditType& t) override {
    using F = TfrmAnalogInterfacesFXO;
    const auto* g = static_cast<const t_fxo_voice_group*>(row);
    t = TEditType::etNone;
    if (!g || !Editable(tag, *g)) return;
    switch (tag) {
      case F::gcDirection: case F::gcType: t = TEditType::etComboBox; break;
      case F::gcRecord: t = TEditType::etCheckBox; break;
      case F::gcName: case F::gcDID: t = TEditType::etCustomEdit; break;
      case F::gcDIDDigits: t = TEditType::etSpinEdit; break;
      default: t = TEditType::etDefaultEdit; break;
    }
  }
  void SetCellEditControl(TVedavoGrid* grid, int tag, TRowData, TEditType, QWidget*& editControl) override {
    using F = TfrmAnalogInterfacesFXO;
    // Names take the group-name characters, the destination digits only; the DID digits 1..4.
    auto strict = [grid](VelmGrid::TStrictEdit*& edit, const char* name, const VelmGrid::TEditorFilter& filter, int length) {
      // The object name, filter and length are set only when the editor is made. Each column
      // therefore needs its own TStrictEdit; sharing one would leave the first column's limits on
      // the second.
      if (!edit) {
        edit = new VelmGrid::TStrictEdit(grid->viewport());
        edit->setObjectName(QLatin1String(name));
        edit->SetEditorFilter(filter);
        edit->setMaxLength(length);
        edit->hide();
      }
      return edit;
    };
    const VelmGrid::TEditorFilter digits = VelmGrid::TCharSet::Range('0', '9');
    if (tag == F::gcName) {
      // These characters and the 31 limit are the same as in CleanGroupName, which still runs on
      // the stored text. Change both together, or typed characters would vanish on storing.
      editControl = strict(FName, "edCellGroupName",
                           VelmGrid::TEditorFilter("!'()*-._~") + digits + VelmGrid::TCharSet::Range('A', 'Z') +
                               VelmGrid::TCharSet::Range('a', 'z'),
                           31);
      return;
    }
    if (tag == F::gcDID) {
      // Digits and the length of 8 match what SetCellValue keeps of a destination.
      editControl = strict(FDID, "edCellDestination", digits, 8);
      return;
    }
    if (tag == F::gcDIDDigits) {
      if (!FDigits) {
        FDigits = new QSpinBox(grid->viewport());
        FDigits->setObjectName(QStringLiteral("seCellDIDDigits"));
        FDigits->setRange(1, 4);
        FDigits->hide();
      }
      editControl = FDigits;
      return;
    }
    if (tag != F::gcDirection && tag != F::gcType) return;
    if (!FCombo) {
      FCombo = new QComboBox(FForm);
      FCombo->hide();
    }
    FCombo->clear();
    FCombo->addItems(tag == F::gcDirection ? AnalogFXOUi::DirectionNames() : AnalogFXOUi::UsageNames());
    editControl = FCombo;
  }
  void SetDataCellDrawAttributes(TVedavoGrid* grid, int tag, TRowData row, VelmGrid::TVedavoGridCellDrawState,
                                 VelmGrid::TFont&, VelmGrid::TBrush& brush, VelmGrid::TCellDrawAttributes&) override {
    const auto* g = static_cast<const t_fxo_voice_group*>(row);
    // The shade follows GroupCellEnabled alone. A cell that Editable locks for another reason,
    // such as the fax channels of an inbound group, keeps the normal background.
    if (g && !TfrmAnalogInterfacesFXO::GroupCellEnabled(*g, tag))
      brush.Color = ShadeColor(grid->palette().color(QPalette::Base), 55).rgb();
  }
  // The group's highest error level as its glyph in a square at the left of the number column.
  void CustomDrawDataCell(TVedavoGrid* grid, int tag, TRowData row, VelmGrid::TVedavoGridCellDrawState, QRect& rect) override {
    const auto* g = static_cast<const t_fxo_voice_group*>(row);
    if (!g || tag != TfrmAnalogInterfacesFXO::gcGroup) return;
    // The glyph's square is as wide as the cell is high, and the remaining rectangle starts right
    // after it: with left 0 and height 20 the square covers 0 to 19 and the number starts at 20.
    // The space is taken for groups without errors too, so the numbers stay in line.
    const QRect square(rect.left(), rect.top(), rect.height(), rect.height());
    if (QPainter* canvas = grid->Canvas()) g->DrawErrorGlyph(*canvas, square, Qt::AlignCenter);
    rect.setLeft(square.right() + 1);
  }

private:
  // Adds to GroupCellEnabled the edit right, the three columns that are read only, and the lock on
  // outbound fax channels for inbound groups. On system type 2 the Type column can be read but not
  // changed.
  bool Editable(int tag, const t_fxo_voice_group& g) const {
    using F = TfrmAnalogInterfacesFXO;
    if (!FForm->EditAllowed() || !F::GroupCellEnabled(g, tag)) return false;
    if (tag == F::gcGroup || tag == F::gcVelmName || tag == F::gcTotal) return false;
    if (tag == F::gcOutFax && g.direction == KDB_Circuits::PSTNDirectionEnum::INBOUND) return false;
    return tag != F::gcType || FForm->FXOProvision().SystemType() != 2;
  }
  TfrmAnalogInterfacesFXO* FForm;
  QComboBox* FCombo = nullptr;
  VelmGrid::TStrictEdit *FName = nullptr, *FDID = nullptr;
  QSpinBox* FDigits = nullptr;
};

// ---- the window --------------------------------------------------------------------------------

namespace AnalogFXOUi {
// Tags are numbered from 0 in the order of the list, and the mediators, the width bounds and the
// column names of the test wrapper address columns by these tags. A new column in the middle
// therefore shifts the tags of those after it, and the tag constants must follow.
VelmGrid::TVedavoGrid* MakeGrid(QWidget* parent, const char* name, QObject* owner,
                                std::initializer_list<std::pair<const char*, int>> columns) {
  auto* grid = new TVedavoGrid(parent);
  grid->setObjectName(QLatin1String(name));
  int tag = 0;
  for (const auto& [caption, width] : columns) {
    auto* c = new TVedavoGridColumn(owner);
    c->SetGrid(grid);
    c->SetTag(tag++);
    c->SetHeaderCaption(QLatin1String(caption));
    c->SetWidth(width);
  }
  return grid;
}
}  // namespace AnalogFXOUi

// Builds the widgets first, then the mediators and the node bridge, and loads before the mediators
// are attached. AdjustColumns has to follow InitLoad because it decides by the system type and by
// the number of slaves in the loaded list.
TfrmAnalogInterfacesFXO::TfrmAnalogInterfacesFXO(QWidget* owner)
    : TBaseWizardForm(owner), FAdapter(std::make_unique<TFXOAdapter>()), FLoaded([] { return KDB_Circuits::CircuitsModule().Clone_fxo(); }) {
  setObjectName(QStringLiteral("frmAnalogInterfacesFXO"));
  setWindowFlag(Qt::Window);
  auto* content = new QWidget(this);
  auto* v = new QVBoxLayout(content);
  v->setContentsMargins(0, 0, 0, 0);
  splitter = new QSplitter(content);
  frameTVVelmSlaves = new TframeTVVelmSlaves(splitter);
  auto* right = new QWidget(splitter);
  auto* rv = new QVBoxLayout(right);
  rv->setContentsMargins(0, 0, 0, 0);
  lblInfo = new QLabel(QStringLiteral(" These circuits connect to the PSTN   "), right);
  rv->addWidget(lblInfo);
  pvgPortsGrid = AnalogFXOUi::MakeGrid(right, "pvgPortsGrid", this,
                                       {{"#", 41}, {"Velm name", 120}, {"Enabled", 52}, {"Protocol", 122}, {"Group", 154},
                                        {"Tx Gain", 70}, {"Rx Gain", 66}, {"Last Calibrated", 100},
                                        {"Calibration Summary: Rx Loss / ERL", 186}});
  rv->addWidget(pvgPortsGrid, 3);
  gbGroups = new QGroupBox(QStringLiteral("Groups"), right);
  auto* gv = new QVBoxLayout(gbGroups);
  pvgGroupsGrid = AnalogFXOUi::MakeGrid(gbGroups, "pvgGroupsGrid", this,
                                        {{"Group", 40}, {"Velm name", 120}, {"  Name", 132}, {"  Direction", 107},
                                         {"Destination DID", 93}, {"Total Circuits", 70}, {"Inbound Circuits", 81},
                                         {"Outbound fax channels", 145}, {"  Type", 100}, {"  DID Digits", 82},
                                         {"Record Calls", 65}});
  gv->addWidget(pvgGroupsGrid, 1);
  lbConflicts = new QListWidget(gbGroups);
  lbConflicts->setObjectName(QStringLiteral("lbConflicts"));
  lbConflicts->setStyleSheet(QStringLiteral("color: red"));
  lbConflicts->setMaximumHeight(60);
  lbConflicts->hide();
  gv->addWidget(lbConflicts);
  rv->addWidget(gbGroups, 2);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({150, 750});
  v->addWidget(splitter, 1);
  // The content takes the place of the first item in the layout built by the base window. The cast
  // is unchecked and relies on that layout being a QVBoxLayout.
  auto* page = static_cast<QVBoxLayout*>(layout());
  delete page->takeAt(0);
  page->insertWidget(0, content, 1);

  aAddGroup = new QAction(QStringLiteral("&Add Group"), this);
  aDelete = new QAction(QStringLiteral("&Delete"), this);
  // Insert and Delete on the groups grid itself (not in its cell editors).
  aAddGroup->setShortcut(QKeySequence(Qt::Key_Insert));
  aDelete->setShortcut(QKeySequence(Qt::Key_Delete));
  for (QAction* a : {aAddGroup, aDelete}) a->setShortcutContext(Qt::WidgetShortcut);
  pvgGroupsGrid->addAction(aAddGroup);
  pvgGroupsGrid->addAction(aDelete);
  pvgGroupsGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(aAddGroup, &QAction::triggered, this, &TfrmAnalogInterfacesFXO::AddGroup);
  connect(aDelete, &QAction::triggered, this, &TfrmAnalogInterfacesFXO::DeleteGroup);
  miCalibrate = new QAction(QStringLiteral("Calibrate"), this);
  miResetCalibration = new QAction(QStringLiteral("Reset Calibration"), this);
  auto* separator = new QAction(this);
  separator->setSeparator(true);
  miChangeOnClick = new QAction(QStringLiteral("Change On Click"), this);
  miSelectFromList = new QAction(QStringLiteral("Select From List"), this);
  auto* modes = new QActionGroup(this);
  for (QAction* a : {miChangeOnClick, miSelectFromList}) {
    a->setCheckable(true);
    modes->addAction(a);
  }
  miSelectFromList->setChecked(true);
  for (QAction* a : {miCalibrate, miResetCalibration, separator, miChangeOnClick, miSelectFromList}) pvgPortsGrid->addAction(a);
  pvgPortsGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
  // The action's enabled state dates from the moment the popup opened, so the condition is asked
  // again when it is triggered.
  connect(miCalibrate, &QAction::triggered, this, [this] {
    if (CalibrateEnabled()) miCalibrateClick();
  });
  // "Calibrate" follows the selection, the right and unsaved edits each time the popup opens
  // (by mouse over the rows, by keyboard on the grid).
  for (QWidget* w : {static_cast<QWidget*>(pvgPortsGrid), pvgPortsGrid->viewport()}) w->installEventFilter(this);
  connect(miResetCalibration, &QAction::triggered, this, &TfrmAnalogInterfacesFXO::ResetCalibrationClick);
  // In this mode a double click steps the value, so the cell editors are switched off. Going back
  // to "Select From List" switches them on again if the user has the edit right.
  connect(miChangeOnClick, &QAction::toggled, this, [this](bool on) { pvgPortsGrid->SetOptionOn(VelmGrid::pvgEditing, !on && EditAllowed()); });

  pvgPortsGrid->SetSelectionType(VelmGrid::TSelectionType::stMultRows);
  pvgPortsGrid->SetOptionOn(VelmGrid::pvgEditing, true);
  pvgPortsGrid->OnClickHeader = [this](TVedavoGrid*, int tag, QPoint) { PortsHeaderClick(tag); };
  // "Change On Click": a double click on a value acts as a click on its column's header.
  pvgPortsGrid->OnDblClickDataCell = [this](TVedavoGrid*, int tag, TRowData, int, int) {
    // The columns before Protocol are left out, so a double click does not flip Enabled.
    // PortsHeaderClick itself ignores the gain and calibration columns.
    if (miChangeOnClick->isChecked() && tag >= pcProtocol) PortsHeaderClick(tag);
  };
  pvgGroupsGrid->SetSelectionType(VelmGrid::TSelectionType::stOneRow);
  // Moving to another row validates that group again and lists its conflicts. An empty grid passes
  // null, which clears the list.
  pvgGroupsGrid->OnCurrentCellChanged = [this](TVedavoGrid* grid) {
    ShowGroupConflicts(grid->DataRowCount() > 0 ? static_cast<t_fxo_voice_group*>(grid->GetRowData(grid->DataRow())) : nullptr);
  };

  // Least and greatest widths (0: no bound) and the columns that keep their width; the numbers
  // of both grids centred.
  struct Bounds {
    int tag, min, max;
    bool resizeable;
  };
  for (const Bounds& b : {Bounds{pcVelmName, 120, 170, true}, Bounds{pcEnabled, 0, 0, false}, Bounds{pcProtocol, 100, 170, true},
                          Bounds{pcGroup, 100, 250, true}, Bounds{pcTxGain, 0, 0, false}, Bounds{pcRxGain, 0, 0, false},
                          Bounds{pcLastCalibrated, 100, 300, true}, Bounds{pcSummary, 100, 0, false}}) {
    PortsColumn(b.tag)->WidthConstraints()->SetMin(b.min);
    PortsColumn(b.tag)->WidthConstraints()->SetMax(b.max);
    PortsColumn(b.tag)->SetResizeable(b.resizeable);
  }
  for (const Bounds& b : {Bounds{gcGroup, 0, 0, false}, Bounds{gcVelmName, 120, 170, true}, Bounds{gcName, 100, 300, true},
                          Bounds{gcDirection, 100, 250, true}, Bounds{gcDID, 80, 120, true}, Bounds{gcTotal, 0, 0, false},
                          Bounds{gcInbound, 0, 0, false}, Bounds{gcOutFax, 110, 150, true}, Bounds{gcType, 100, 0, false},
                          Bounds{gcDIDDigits, 50, 0, true}}) {
    GroupsColumn(b.tag)->WidthConstraints()->SetMin(b.min);
    GroupsColumn(b.tag)->WidthConstraints()->SetMax(b.max);
    GroupsColumn(b.tag)->SetResizeable(b.resizeable);
  }
  for (TVedavoGrid* g : {pvgPortsGrid, pvgGroupsGrid})
    g->Columns()->FindByTag(0)->DataAttributes()->SetAlignment(VelmGrid::TAlignment::taCenter);

  FPortsMediator = std::make_unique<TFXOPortsMediator>(this);
  FGroupMediator = std::make_unique<TFXOGroupMediator>(this);
  FNodes = std::make_unique<TPSTNNodeBridge>(*FAdapter);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  InitLoad();
  QApplication::restoreOverrideCursor();
  AdjustColumns();
  pvgPortsGrid->SetMediator(FPortsMediator.get());
  pvgGroupsGrid->SetMediator(FGroupMediator.get());
  // The sort comes after the mediators are attached, because the keys are the gvForSort values the
  // group mediator delivers.
  GroupsColumn(gcGroup)->SortOrder = 0;
  pvgGroupsGrid->Sort();
  pvgPortsGrid->UpdateRowCount();
  pvgGroupsGrid->UpdateRowCount();
  SetCaption(QStringLiteral("Analog FXO"));
  resize(900, 520);
  ReadFormPlacement(this, false);
  EnDisableEditControls();
  // Registered last: a bus message can start InitLoad through event(), which uses the adapter,
  // both grids and the slave tree.
  qtvcl::MessageBus::RegisterWindow(this);
}

// The mediators and the bridge are members and are destroyed before the base class deletes the
// child widgets. Detaching them here keeps the grids and the tree from using dead objects in
// between.
TfrmAnalogInterfacesFXO::~TfrmAnalogInterfacesFXO() {
  frameTVVelmSlaves->SetPSTNAdapter(nullptr);
  pvgPortsGrid->SetMediator(nullptr);
  pvgGroupsGrid->SetMediator(nullptr);
}

TVedavoGridColumn* TfrmAnalogInterfacesFXO::PortsColumn(int tag) const { return pvgPortsGrid->Columns()->FindByTag(tag); }
TVedavoGridColumn* TfrmAnalogInterfacesFXO::GroupsColumn(int tag) const { return pvgGroupsGrid->Columns()->FindByTag(tag); }
// The right is asked for on each call and not stored, so after a new login it is enough to refresh
// the controls.
bool TfrmAnalogInterfacesFXO::EditAllowed() const { return HasEditRight(AnalogFXOUi::kRightProvFXO); }

// Fits the columns and the slave tree to the system type. It runs once, after the first load;
// later loads leave the columns as they are.
void TfrmAnalogInterfacesFXO::AdjustColumns() {
  auto hideNames = [this] {
    PortsColumn(pcVelmName)->SetVisible(false);
    GroupsColumn(gcVelmName)->SetVisible(false);
    frameTVVelmSlaves->hide();
  };
  switch (FAdapter->SystemType()) {
    // These two types are shown as a single system: no system names, no tree and no fax channels,
    // and the destination is captioned as an extension.
    case 2: case 8:
      GroupsColumn(gcOutFax)->SetVisible(false);
      GroupsColumn(gcDID)->SetHeaderCaption(QStringLiteral("Destination Ext."));
      hideNames();
      break;
    case 1: case 3: case 6: case 7: case 9:
      FNodes->Follow();
      frameTVVelmSlaves->SetPSTNAdapter(FNodes.get());
      // Filtering changes which ports and groups the adapter shows, so both grids count their rows
      // again. The conflict list is hidden because its group may no longer be shown.
      frameTVVelmSlaves->OnPSTNFilter = [this](QWidget*, int) {
        FNodes->Apply();
        pvgPortsGrid->UpdateRowCount();
        pvgGroupsGrid->UpdateRowCount();
        lbConflicts->hide();
      };
      // Without slaves there is one node, so the name columns and the tree would tell nothing.
      if (FAdapter->NodeCount() == 0) hideNames();
      break;
    default:
      ShowError(QStringLiteral("Unknown system type"));  // these systems have no FXO ports
      setEnabled(false);
      break;
  }
}

// Used for the first load and for every reload. Open cell editors are cancelled first, since their
// text belongs to rows that are about to be loaded anew. Unsaved edits in the adapter are lost
// here, so a caller that wants to ask the user must do so beforehand.
void TfrmAnalogInterfacesFXO::InitLoad() {
  pvgPortsGrid->CancelEdit();
  pvgGroupsGrid->CancelEdit();
  try {
    FAdapter->LoadConfigs();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  // Taken straight after loading, while the copies still hold no user edits. Edited later compares
  // with this snapshot.
  FLoaded.Take();
  // A system without FXO ports on any node has nothing to show here.
  if (FAdapter->AllNodesCircuitCount() == 0) {
    // The close is queued because InitLoad also runs inside the constructor, before the window is
    // shown. A direct close there would come too early to have an effect.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    return;
  }
  FAdapter->CheckErrors(nullptr);
  lbConflicts->hide();
  frameTVVelmSlaves->RefreshTree();
  pvgPortsGrid->UpdateRowCount();
  pvgGroupsGrid->UpdateRowCount();
  EnDisableEditControls();
}

bool TfrmAnalogInterfacesFXO::GetReadOnly() { return !EditAllowed(); }
// Compares every node's copy with what the circuits module holds, so an edit that is undone by
// hand counts as no change.
bool TfrmAnalogInterfacesFXO::IsSomethingChanged() { return !FAdapter->Equals(); }
// HasErrors reflects the last validation, so an edit must validate its node before the buttons are
// updated. PortStored and GroupStored keep to that order.
bool TfrmAnalogInterfacesFXO::CanApply() { return TBaseWizardForm::CanApply() && !FAdapter->HasErrors(); }

// The groups grid is disabled as a whole without the edit right. The ports grid stays usable for
// looking and selecting, because its mediator asks EditAllowed for each cell.
void TfrmAnalogInterfacesFXO::EnDisableEditControls() {
  TBaseWizardForm::EnDisableEditControls();
  const bool edit = EditAllowed();
  aAddGroup->setEnabled(edit);
  aDelete->setEnabled(edit && pvgGroupsGrid->DataRowCount() > 0);
  pvgGroupsGrid->setEnabled(edit);
  if (!edit && pvgGroupsGrid->DataRowCount() > 0) pvgGroupsGrid->GoToDataCell(gcName, pvgGroupsGrid->GetRowData(pvgGroupsGrid->DataRow()), false);
  pvgGroupsGrid->SetOptionOn(VelmGrid::pvgEditing, edit);
  SetCaption(GetFormCaption(QStringLiteral("Analog FXO"), edit));
}

// Passing null as the changed group validates all groups of the node. The HasNode test comes first
// because the configuration is dereferenced.
void TfrmAnalogInterfacesFXO::CheckNode(int nodeId) {
  if (FAdapter->HasNode(nodeId))
    PSTNGroups::FXOCheckErrors(*FAdapter->fxo_config(nodeId), nullptr, nodeId);
  frameTVVelmSlaves->RefreshTree();
}

// Marks the restart, validates, repaints and then updates the buttons, which depend on the
// validation. The groups grid is repainted too, because its circuit counts follow the group and
// the enabled state of the ports.
void TfrmAnalogInterfacesFXO::PortStored(TFXOCircuit& port, bool needsRestart) {
  if (TFXOConfiguration* config = AnalogFXOUi::ConfigOf(&port); config && needsRestart) config->NeedReboot = true;
  CheckNode(TCommonPSTNAdapter::NodeIdByObj(&port));
  pvgPortsGrid->viewport()->update();
  pvgGroupsGrid->viewport()->update();
  EnDisableEditControls();
}

// The node is validated as a whole first, then ShowGroupConflicts checks once more with this group
// as the changed one and lists the outcome. The ports grid is repainted because it shows group
// names.
void TfrmAnalogInterfacesFXO::GroupStored(t_fxo_voice_group& group, bool needsRestart) {
  if (TFXOConfiguration* config = AnalogFXOUi::ConfigOf(&group); config && needsRestart) config->NeedReboot = true;
  CheckNode(TCommonPSTNAdapter::NodeIdByObj(&group));
  EnDisableEditControls();
  ShowGroupConflicts(&group);
  pvgPortsGrid->viewport()->update();
}

// A destination makes sense where calls come in and are not purely fax, so outbound groups and
// fax-only groups have none. The inbound count is open for bidirectional groups alone, since there
// both directions share the circuits. Display, editing and shading all use this rule.
bool TfrmAnalogInterfacesFXO::GroupCellEnabled(const t_fxo_voice_group& g, int tag) {
  using KDB_Circuits::PSTNDirectionEnum;
  if (tag == gcDID)
    return g.direction != PSTNDirectionEnum::OUTBOUND && g.usage != KDB_Circuits::AnalogUsageEnum::au_fax_only;
  if (tag == gcInbound) return g.direction == PSTNDirectionEnum::BIDIRECTIONAL;
  return true;
}

std::pair<int, int> TfrmAnalogInterfacesFXO::GainRange(const TFXOCircuit& port, bool transmit) {
  std::int32_t board = 0;
  try {
    // Ports are numbered from 1 while the lookup counts from 0, so port 1 asks for index 0.
    board = PSTNLogToBoardType(kPSTN_FXO, port.fxo_no - 1);
  } catch (const std::exception&) {
    // A range with low above high stands for "unknown". The callers test for exactly that: no
    // editor is offered and no number is accepted.
    return {1, 0};
  }
  switch (board) {
    case 5: return transmit ? std::pair{-16, 14} : std::pair{-16, 16};
    case 10: case 12: case 13: case 16: return transmit ? std::pair{-15, 12} : std::pair{-16, 11};
    default: return {1, 0};
  }
}

// Validates the group again as the changed one before reading its errors, so the list fits the
// current values. Null clears and hides the list.
void TfrmAnalogInterfacesFXO::ShowGroupConflicts(t_fxo_voice_group* group) {
  lbConflicts->clear();
  if (group) {
    TFXOConfiguration* config = AnalogFXOUi::ConfigOf(group);
    if (config) PSTNGroups::FXOCheckErrors(*config, group, TCommonPSTNAdapter::NodeIdByObj(group));
    qtvcl::StringList errors;
    group->GetErrors(errors);
    for (int i = 0; i < errors.Count(); ++i) lbConflicts->addItem(errors.Strings(i));
  }
  lbConflicts->setVisible(lbConflicts->count() > 0);
}

void TfrmAnalogInterfacesFXO::AddGroup() {
  pvgGroupsGrid->CancelEdit();
  int node = -1;
  // The node starts as -1, this system. The choice may replace it, and a false result ends the
  // method before anything has changed.
  if (!SelectVelmSlaveNode(this, node)) return;
  const int limit = PSTNInterfaceCountByType(kPSTN_FXO);
  // The number of rows shown is compared with the number of FXO interfaces: with a limit of 8, the
  // eighth group is still added and a ninth is refused.
  if (pvgGroupsGrid->DataRowCount() >= limit) {
    ShowError(QStringLiteral("You can not add more than %1 groups!").arg(limit));
    return;
  }
  TFXOConfiguration* config = FAdapter->fxo_config(node);
  // Takes the lowest free number of the chosen node: with groups 1, 2 and 4 the new one gets 3.
  // Other nodes may use the same number.
  int n = 1;
  while (PSTNGroups::FXOVoiceGroupIndexByGroupNum(*config, n) >= 0) ++n;
  auto* g = t_fxo_voice_group::CreateInstance(config);
  g->group_no = n;
  config->voice_group->Add(g);
  // The row must exist before GoToDataCell can move to it.
  pvgGroupsGrid->UpdateRowCount();
  // The new group's name is typed next.
  pvgGroupsGrid->setFocus();
  pvgGroupsGrid->GoToDataCell(gcName, g, false);
  EnDisableEditControls();
  ShowGroupConflicts(g);
}

// Refuses while ports, the dial plan or the emergency plans still refer to the group, because
// deleting it would leave them with a number that leads nowhere. If the dial plan or the locations
// are not loaded, that test is skipped.
void TfrmAnalogInterfacesFXO::DeleteGroup() {
  if (pvgGroupsGrid->DataRowCount() == 0) return;
  auto* g = static_cast<t_fxo_voice_group*>(pvgGroupsGrid->GetRowData(pvgGroupsGrid->DataRow()));
  if (!g) return;
  const int node = TCommonPSTNAdapter::NodeIdByObj(g);
  const TFXOConfiguration* config = AnalogFXOUi::ConfigOf(g);
  using namespace KDB_CallRouting;
  // False includes circuits whose hardware is absent, since they too hold the group's number and
  // would refer to it once the board is back.
  if (config && PSTNGroups::FXOGetNumOfCircuitsForGroup(*config, g->group_no, false) > 0) {
    ShowError(QStringLiteral("Voice group can not be deleted because it contains FXO circuits!"));
    return;
  }
  // The node is part of the question because group numbers repeat between nodes. Use as source and
  // use as destination both block the deletion.
  if (const TDialPlan* plan = GlobalDialPlan();
      plan && plan->IsVoiceGroupInUse(TRouteType::rtVoiceGroupFXO, g->group_no, EndpointSet({etSource, etDestination}), node)) {
    ShowError(QStringLiteral("Voice group can not be deleted because it is used in Dial Plan"));
    return;
  }
  if (const TLocations* l = GlobalLocations(); l && l->IsVoiceGroupInUse(TRouteType::rtVoiceGroupFXO, g->group_no, node)) {
    ShowError(QStringLiteral("Voice group can not be deleted because it is used in Emergency plans"));
    return;
  }
  FAdapter->DeleteVoiceGroup(g);
  pvgPortsGrid->viewport()->update();
  pvgGroupsGrid->UpdateRowCount();
  EnDisableEditControls();
  lbConflicts->clear();
  lbConflicts->hide();
}

// Changes one column for all selected ports of the first port's node. If they share a value, each
// moves on to the next one; if they differ, they take the first port's value. Groups 2 and 3 thus
// both become 2 on the first click and 3 on the next, provided that group exists.
void TfrmAnalogInterfacesFXO::PortsHeaderClick(int tag) {
  if (!EditAllowed() || (tag != pcEnabled && tag != pcProtocol && tag != pcGroup)) return;
  pvgPortsGrid->CancelEdit();
  std::vector<TRowData> selected;
  pvgPortsGrid->GetSelectedRowsData(&selected);
  if (selected.empty()) return;
  auto* first = static_cast<TFXOCircuit*>(selected.front());
  TFXOConfiguration* config = AnalogFXOUi::ConfigOf(first);
  std::vector<TFXOCircuit*> rows;
  for (TRowData r : selected) {
    auto* c = static_cast<TFXOCircuit*>(r);
    if (AnalogFXOUi::ConfigOf(c) != config) break;  // the selection stops at another node
    // Disabled ports are passed over except for the Enabled column itself, as their other values
    // are neither shown nor editable.
    if (tag == pcEnabled || c->enabled) rows.push_back(c);
  }
  if (rows.empty() || !config) return;
  bool same = true;
  for (TFXOCircuit* c : rows)
    same = same && (tag == pcEnabled ? c->enabled == rows.front()->enabled
                    : tag == pcProtocol ? c->ProtocolName == rows.front()->ProtocolName
                                        : c->voice_group_no == rows.front()->voice_group_no);
  const bool firstEnabled = rows.front()->enabled;
  const QString firstProtocol = rows.front()->ProtocolName;
  const int firstGroup = rows.front()->voice_group_no;
  const int groups = config->voice_group->Count();
  for (TFXOCircuit* c : rows) {
    if (tag == pcEnabled) c->enabled = same ? !c->enabled : firstEnabled;
    if (tag == pcProtocol) c->ProtocolName = same ? PSTNProtocols().FXO.NextName(c->ProtocolName) : firstProtocol;
    if (tag == pcGroup) {
      // Steps through 1 to the number of groups and back to 1. With three groups, 1 gives 2, and 3
      // gives (3 + 1) % 4 = 0, which the next line turns into 1, since 0 names no group.
      int next = same ? (c->voice_group_no + 1) % (groups + 1) : firstGroup;
      if (same && next == 0) next = 1;
      c->voice_group_no = next;
    }
  }
  config->NeedReboot = true;
  // One validation after the loop covers all changed ports, because they belong to the same node.
  CheckNode(TCommonPSTNAdapter::NodeIdByObj(first));
  pvgPortsGrid->viewport()->update();
  pvgGroupsGrid->viewport()->update();
  EnDisableEditControls();
}

// The row is a position among the circuits the adapter shows; one outside that range is ignored.
// The test wrapper calls this directly, without going through a cell.
void TfrmAnalogInterfacesFXO::EnableDisablePort(int row) {
  if (row < 0 || row >= FAdapter->circuit_count()) return;
  TFXOCircuit* c = FAdapter->Circuit(row);
  c->enabled = !c->enabled;
  EnDisableEditControls();
  pvgPortsGrid->viewport()->update();
}

// Gives the port numbers of the first and last selected rows, or of the current row when nothing
// is selected. Ports in between are covered even if they are not selected: rows with ports 2 and 5
// give {2, 5}. An empty grid gives {1, 0}, over which a loop does not run.
std::pair<int, int> TfrmAnalogInterfacesFXO::SelectedPortRange() const {
  std::vector<TRowData> selected;
  pvgPortsGrid->GetSelectedRowsData(&selected);
  if (selected.empty() && pvgPortsGrid->DataRowCount() > 0) selected.push_back(pvgPortsGrid->GetRowData(pvgPortsGrid->DataRow()));
  if (selected.empty()) return {1, 0};
  return {static_cast<TFXOCircuit*>(selected.front())->fxo_no, static_cast<TFXOCircuit*>(selected.back())->fxo_no};
}

bool TfrmAnalogInterfacesFXO::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::ContextMenu && (watched == pvgPortsGrid || watched == pvgPortsGrid->viewport())) {
    miCalibrate->setEnabled(CalibrateEnabled());
    miResetCalibration->setEnabled(EditAllowed());  // it stores on the system
  }
  // The event is passed on, so the popup still opens after the two actions have been updated.
  return TBaseWizardForm::eventFilter(watched, e);
}

bool TfrmAnalogInterfacesFXO::CalibrateEnabled() {
  std::vector<TRowData> selected;
  pvgPortsGrid->GetSelectedRowsData(&selected);
  bool flag = false;
  for (TRowData r : selected) {
    const auto* c = static_cast<const TFXOCircuit*>(r);
    // One port that can be calibrated and is not already running sets the flag, and a port of
    // another node clears what the rows before it had set, because calibration works on this
    // system's configuration.
    flag = (flag || (FXOCalibration::CanBeCalibrated(*c) && !FXOCalibration::IsCalibrating(*c))) &&
           TCommonPSTNAdapter::NodeIdByObj(c) == -1;
  }
  // Unsaved edits block calibration because storing its results queues the whole adapter, and the
  // edits would be stored along with them.
  return flag && EditAllowed() && !IsSomethingChanged();
}

// Both flags are copied and cleared before loading, so a message that is held later starts afresh.
// An outside change takes precedence over a reconnect; its path reloads as well, so one load
// answers both.
void TfrmAnalogInterfacesFXO::RunHeldReload(bool edited) {
  const bool change = FHeldChange, reconnect = FHeldReconnect;
  FHeldChange = FHeldReconnect = false;
  if (change)
    PSTNApply::ReloadAfterExternalChange(edited, QStringLiteral("FXO"), [this] { InitLoad(); });
  else if (reconnect)
    InitLoad();
}

void TfrmAnalogInterfacesFXO::miCalibrateClick() {
  // While the counter is above 0, event() just notes reload messages. This matters because
  // processEvents and the modal dialogs below can deliver them while ports of the current copy are
  // in use. The guard lowers the counter on every way out and then runs what was held.
  ++FHoldReload;
  const auto release = qScopeGuard([this] {
    if (--FHoldReload == 0 && (FHeldChange || FHeldReconnect)) RunHeldReload(FLoaded.Edited(*FAdapter));
  });
  const auto [from, to] = SelectedPortRange();
  TFXOConfiguration* local = FAdapter->fxo_config(-1);
  const int ports = local->Circuits()->Count();
  TdlgFXOCalibrationParams params(this, ports);
  params.SetLines(std::max(1, from), std::max(1, to));
  if (qtvcl::DialogRunner::ExecModal(&params) != QDialog::Accepted) return;
  const KDB_Circuits::TCalibrParams chosen = params.Params();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    // The line number minus one is the position in this system's list. The count limits the loop
    // if the dialog gives a higher last line.
    for (int n = params.LinesFrom(); n <= params.LinesTo() && n <= ports; ++n) {
      TFXOCircuit& c = *local->Circuits()->GetItem(n - 1);
      if (!FXOCalibration::CanBeCalibrated(c) || FXOCalibration::IsCalibrating(c)) continue;
      // Keeps the window alive during a long run. Reload messages delivered here are held by the
      // counter, so the list stays in place.
      QCoreApplication::processEvents();
      FXOCalibration::SetCalibrationParams(c, chosen);
      FXOCalibration::Calibrate(c);
    }
  } catch (const EVelmDllException& e) {
    // Override cursors are stacked, so each way out has to restore once. It is done before the
    // message, which would otherwise appear under the wait cursor.
    QApplication::restoreOverrideCursor();
    ShowDLLException(e);
    return;
  }
  QApplication::restoreOverrideCursor();
  if (IsUTCMode()) {
    // The progress dialog comes with a request of its own; the run is kept for it.
    UTCfxo_c = local;
    // The test continues in a later request, so the hold must outlive this method: the counter
    // goes from 0 to 1 at the start and to 2 here, and the guard leaves 1. FUTCHold makes sure
    // that a repeated calibration request does not add a second hold.
    if (!FUTCHold) ++FHoldReload;
    FUTCHold = true;
  } else {
    OpenCalibrationProgressDlg(local);
  }
}

// Shows the progress and, if accepted, stores the results. A reload held meanwhile runs in the
// middle: the results are copied aside, the fresh configuration is loaded, and the results are put
// onto it before everything is queued.
void TfrmAnalogInterfacesFXO::OpenCalibrationProgressDlg(TFXOConfiguration* config) {
  if (!config) return;
  bool accepted = false;
  // Its own hold is taken before the one left by a test request is released, so the counter does
  // not touch 0 in between.
  ++FHoldReload;
  if (FUTCHold) {
    FUTCHold = false;
    --FHoldReload;
  }
  {
    TdlgFXOCalibrationProgress d(this);
    d.SetFXOConfig(config);
    accepted = qtvcl::DialogRunner::ExecModal(&d) == QDialog::Accepted;
  }
  --FHoldReload;
  const bool held = FHeldChange || FHeldReconnect;
  const bool edited = held && FLoaded.Edited(*FAdapter);  // before the results join the copy
  TFXOCircuitList& ports = *config->Circuits();
  // The ports whose results are stored: their finished run goes back to waiting.
  std::vector<int> stored;
  std::unique_ptr<TFXOConfiguration> results;
  if (accepted) {
    std::vector<bool> ran;
    // Noted before storing, because that is what puts finished ports back to waiting. A port that
    // was waiting already had no run and must not count as stored.
    for (int i = 0; i < ports.Count(); ++i) ran.push_back(ports[i]->Cal_Progress != KDB_Circuits::CLBR_WAIT);
    FXOCalibration::StoreCalibrationResults(*config);
    for (int i = 0; i < ports.Count(); ++i)
      if (ran[std::size_t(i)] && ports[i]->Cal_Progress == KDB_Circuits::CLBR_WAIT) stored.push_back(i);
    if (held) {
      // The reload fills the adapter with the system's values and would wipe the results, so they
      // are kept in a separate copy without a parent. Without a held reload the configuration
      // itself still has them.
      results.reset(TFXOConfiguration::CreateInstance(nullptr));
      results->Assign(*config);
    }
  }
  // A change stored elsewhere meanwhile is loaded now; the accepted results go onto it.
  if (held) RunHeldReload(edited);
  if (results)
    for (int i : stored) {
      const TFXOCircuit& from = *results->Circuits()->GetItem(i);
      // The list is fetched again after the reload and the port is matched by number, since
      // positions noted before may no longer fit. A port that is gone after the reload is skipped.
      TFXOCircuitList& now = *config->Circuits();
      for (int k = 0; k < now.Count(); ++k)
        if (TFXOCircuit& to = *now[k]; to.fxo_no == from.fxo_no) {
          // Just the calibration record and the receive gain come from the run. Everything else
          // keeps the newly loaded value, so the other change is not overwritten.
          to.calibr()->Assign(*from.calibr());
          to.rx_gain = from.rx_gain;
          break;
        }
    }
  if (accepted) {
    try {
      const TransactionDescription t = StartTransaction();
      FAdapter->QueueForUpdate(t);
      CommitTransaction();
      // The snapshot moves on only if the adapter now equals what the circuits module holds.
      // Otherwise the pending values continue to count as edits.
      if (!IsSomethingChanged()) FLoaded.Take();  // stored
    } catch (const EVelmDllException& e) {
      ShowDLLException(e);
    }
  }
  pvgPortsGrid->viewport()->update();
  EnDisableEditControls();
}

void TfrmAnalogInterfacesFXO::ResetCalibrationClick() {
  // Resetting changes what the system holds: it needs the right.
  if (!EditAllowed()) return;
  // Only the reset is stored: it goes onto copies of what the system holds, so that the window's
  // other edits stay unsaved, for Apply and its checks and restart question.
  std::unique_ptr<TFXOConfiguration> local(KDB_Circuits::CircuitsModule().Clone_fxo());
  std::unique_ptr<KDB_Circuits::TSlavesPSTNConfig> slaves(KDB_Circuits::CircuitsModule().Clone_slave_pstn());
  if (!local || !slaves) return;
  // Finds the port's counterpart in the fresh clones: same node, same position, and the same port
  // number as a cross-check. The result is null if the node is not among the clones, the position
  // is past the end or the numbers differ, and then only the window's copy is reset.
  auto storedTwin = [&](const TFXOCircuit& c) -> TFXOCircuit* {
    const TFXOConfiguration* mine = AnalogFXOUi::ConfigOf(&c);
    const int node = TCommonPSTNAdapter::NodeIdByObj(&c);
    KDB_Circuits::TSlavePSTN* slave = node == -1 ? nullptr : slaves->nodes()->NodeById(node);
    TFXOConfiguration* twin = node == -1 ? local.get() : slave ? slave->fxo() : nullptr;
    const int at = mine ? mine->Circuits()->IndexOf(&c) : -1;
    if (!twin || at < 0 || at >= twin->Circuits()->Count()) return nullptr;
    TFXOCircuit* t = twin->Circuits()->GetItem(at);
    return t->fxo_no == c.fxo_no ? t : nullptr;
  };
  const auto [from, to] = SelectedPortRange();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  for (int n = from; n <= to && n <= FAdapter->circuit_count(); ++n) {
    TFXOCircuit& c = *FAdapter->Circuit(n - 1);
    if (!FXOCalibration::CanBeCalibrated(c) || FXOCalibration::IsCalibrating(c)) continue;
    // The reset goes onto the window's copy as well as the clone. The window shows it at once, and
    // after storing the reset itself does not count as an unsaved edit.
    FXOCalibration::ResetCalibration(c);
    if (TFXOCircuit* twin = storedTwin(c)) FXOCalibration::ResetCalibration(*twin);
  }
  QApplication::restoreOverrideCursor();
  try {
    const TransactionDescription t = StartTransaction();
    // The clones are queued instead of the adapter, which may still contain other edits.
    KDB_Circuits::CircuitsModule().QueueForUpdate(t, {local.get(), slaves.get()});
    CommitTransaction();
    FLoaded.Take();  // what the system holds now, the reset included
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  pvgPortsGrid->viewport()->update();
  EnDisableEditControls();
}

// With quiet false it may ask about outbound fax, and an answer other than Yes stops the save.
// SaveData passes true, so the question is not put there. In both cases the result depends on a
// fresh validation of all nodes.
bool TfrmAnalogInterfacesFXO::CheckData(bool quiet) {
  // What is still being typed in a cell is part of what is checked and stored.
  pvgPortsGrid->SetEditorMode(false);
  pvgGroupsGrid->SetEditorMode(false);
  if (!quiet && ThisModelSupportsFax()) {
    bool noFax = false;
    for (int i = 0; i < FAdapter->voice_group_count(); ++i) {
      const t_fxo_voice_group* g = FAdapter->VoiceGroup(i);
      const TFXOConfiguration* config = AnalogFXOUi::ConfigOf(g);
      // Matters only for groups that can call out, have no outbound fax channel and own at least
      // one present circuit. A group without circuits could not send anyway and raises no
      // question.
      noFax = noFax || (g->direction != KDB_Circuits::PSTNDirectionEnum::INBOUND && g->outboundFaxChannels == 0 && config &&
                        PSTNGroups::FXOGetNumOfCircuitsForGroup(*config, g->group_no, true) > 0);
    }
    if (noFax && ShowQuestionDlg(QStringLiteral(
                     "Some of Voice Groups do not allow outbound fax.\r\nDo you want to continue and save the configuration?")) != mrYes)
      return false;
  }
  FAdapter->CheckErrors(nullptr);
  return !FAdapter->HasErrors();
}

// Warns about unassigned fax groups, validates, fixes the inbound counts and then stores. The
// warning does not stop the save, errors found by CheckData do. Tests and the wizard skip the
// warning.
void TfrmAnalogInterfacesFXO::SaveData(const TransactionDescription& transaction) {
  if (!IsUTCMode() && !WizardMode() && CentralLists().SystemServices) {
    // Fax groups no service takes calls from, by the services as the system holds them now.
    try {
      // If the refresh fails, the error is shown and the check goes on with the service list as it
      // stands.
      CentralLists().SystemServices->Velm_GetSystemServiceList();
    } catch (const EVelmDllException& e) {
      ShowDLLException(e);
    }
    bool unassigned = false;
    for (int i = 0; i < FAdapter->voice_group_count(); ++i) {
      const t_fxo_voice_group* g = FAdapter->VoiceGroup(i);
      if (g->usage != KDB_Circuits::AnalogUsageEnum::au_fax_only) continue;
      bool taken = false;
      const TVelmSystemServiceList& services = *CentralLists().SystemServices;
      // A fax group counts as taken as soon as one service names its number; the loop ends at the
      // first match.
      for (int s = 0; s < services.Count() && !taken; ++s) taken = services[s]->OpDetails().AnalogFaxGroup == g->group_no;
      unassigned = unassigned || !taken;
    }
    if (unassigned) {
      TfrmAnalogFXOConfirm confirm(this, FAdapter->SystemType() != 2);
      qtvcl::DialogRunner::ExecModal(&confirm);
    }
  }
  if (!CheckData(true)) return;
  for (int i = 0; i < FAdapter->voice_group_count(); ++i) {
    t_fxo_voice_group* g = FAdapter->VoiceGroup(i);
    // Replaces the field with the worked-out number the Inbound Circuits column shows, so that
    // what is stored agrees with what was displayed.
    if (const TFXOConfiguration* config = AnalogFXOUi::ConfigOf(g))
      g->reservedIncomingChannels = PSTNGroups::FXOGetReservedIncChannelForGroup(*config, g->group_no);
  }
  PSTNApply::Save(*this, *FAdapter, QStringLiteral("Analog configuration"), transaction, [&](const TransactionDescription& t) {
    FAdapter->QueueForUpdate(t);
  });
  if (!IsSomethingChanged()) FLoaded.Take();  // stored
  EnDisableEditControls();
}

// Handles the bus messages and leaves other events to the base window. Bus messages are reported
// as handled even when their kind is of no interest here.
bool TfrmAnalogInterfacesFXO::event(QEvent* e) {
  if (e->type() != qtvcl::BusMessageEvent::EventType()) return TBaseWizardForm::event(e);
  const qtvcl::BusMessage& m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
  switch (m.Msg) {
    case VELM_ADMIN_DISPATH_RECONNECT:
      if (FHoldReload > 0)
        FHeldReconnect = true;
      else
        InitLoad();
      break;
    // A new login changes the rights, not the data, so nothing is loaded. Open editors are
    // cancelled because the new user may not be allowed to finish them.
    case VELM_ADMIN_RELOGIN:
      pvgPortsGrid->CancelEdit();
      pvgGroupsGrid->CancelEdit();
      EnDisableEditControls();
      break;
    case VELM_EXT_CHANGE_NOTIFICATION:
      if (!PSTNApply::IsExternalChange(m, (1u << 2))) break;  // the FXO kind
      // During calibration the message is only noted, and RunHeldReload makes up for it later.
      // Loading at once would replace values the calibration is working on.
      if (FHoldReload > 0)
        FHeldChange = true;
      else
        PSTNApply::ReloadAfterExternalChange(FLoaded.Edited(*FAdapter), QStringLiteral("FXO"), [this] { InitLoad(); });
      break;
    default: break;
  }
  return true;
}

// ---- the UI-test wrapper -------------------------------------------------------------------

namespace {

// The names test requests use for the columns. Their positions must match the grid's tags, as the
// index found here is used as the column number and is compared with pcEnabled.
const QStringList& FXOPortColumns() {
  static const QStringList n = {QStringLiteral("Tabs"),   QStringLiteral("Velmname"), QStringLiteral("Enabled"),
                                QStringLiteral("Protocol"), QStringLiteral("Group"),  QStringLiteral("TxGain"),
                                QStringLiteral("RxGain"), QStringLiteral("LastCalibrated"), QStringLiteral("CalibrationSumm")};
  return n;
}
// Follows the tags of the groups grid in the same way. The last column, Record Calls, has no name
// here, so requests can't address it.
const QStringList& FXOGroupColumns() {
  static const QStringList n = {QStringLiteral("Group"),         QStringLiteral("Velmname"),       QStringLiteral("Name"),
                                QStringLiteral("Direction"),     QStringLiteral("DID"),            QStringLiteral("TotalCircuits"),
                                QStringLiteral("InboundCircuits"), QStringLiteral("OutboundFaxChannels"), QStringLiteral("Type"),
                                QStringLiteral("DIDDigits")};
  return n;
}

// Turns named test requests into actions on the window. Table requests work in two steps:
// UTCTableFind makes a row current, and UTCTableSet and UTCTableGet then use the current row. F is
// null if the control is not this window, so each request tests it first.
class TUTCFXOWrapper : public TUTCFormWrapper {
public:
  explicit TUTCFXOWrapper(QWidget* control) : TUTCFormWrapper(control), F(UTCCast<TfrmAnalogInterfacesFXO>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCFXOWrapper(control); }

  int UTCCommand() override {
    if (!F) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Apply")) return SimpleButton(F->bApply);
    if (c == QLatin1String("Close")) return SimpleButton(F->WizardMode() ? F->bWizardCloseCancel : F->bCloseCancel);
    if (c == QLatin1String("Add")) return SimpleAction(F->aAddGroup);
    if (c == QLatin1String("Delete")) {
      F->pvgGroupsGrid->setFocus();
      F->pvgGroupsGrid->CancelEdit();
      if (F->pvgGroupsGrid->DataRowCount() > 0) PvGridSetText(F->pvgGroupsGrid, 0, F->pvgGroupsGrid->DataRow(), QString());
      return SimpleAction(F->aDelete);
    }
    if (c == QLatin1String("Disabled")) {
      F->pvgPortsGrid->setFocus();
      // Flips each port instead of switching it off: enabled ports become disabled and disabled
      // ones enabled, and a second request restores the first state.
      for (int i = 0; i < F->pvgPortsGrid->DataRowCount(); ++i) {
        F->pvgPortsGrid->SetDataRow(i);
        F->EnableDisablePort(i);
      }
      return 0;
    }
    if (c == QLatin1String("Calibration")) {
      // The waiter is set before the click, because the call does not return while the modal
      // dialog is open.
      SetModalWaiter(QStringLiteral("TdlgFXOCalibrationParams"), this);
      F->miCalibrateClick();
      return -1;
    }
    if (c == QLatin1String("StartProgress")) {
      SetModalWaiter(QStringLiteral("TdlgFXOCalibrationProgress"), this);
      // Works on the configuration kept by the earlier "Calibration" request, whose hold on
      // reloads ends here.
      F->OpenCalibrationProgressDlg(F->UTCfxo_c);
      return -1;
    }
    return -1;
  }

  QString UTCGet() override {
    if (!F) return QStringLiteral("Error!!!");
    const QString n = CmdName();
    if (n == QLatin1String("GetApplyStatus")) return F->bApply->isEnabled() ? QStringLiteral("True") : QStringLiteral("False");
    if (n == QLatin1String("Ports") || n == QLatin1String("Groups")) return {};
    return QStringLiteral("Error!!!");
  }

  bool UTCTableFind() override {
    if (!F) return false;
    const QString table = CmdName();
    if (table == QLatin1String("Ports")) {
      F->pvgPortsGrid->setFocus();
      bool ok = false;
      // Rows count from 1 in the request, so "3" means index 2. Text that is not a number throws,
      // while a number outside the grid just reports that nothing was found.
      const int row = P2().toInt(&ok) - 1;
      if (!ok) throw std::invalid_argument("'" + P2().toStdString() + "' is not a valid integer value");
      if (row < 0 || row >= F->pvgPortsGrid->DataRowCount()) return false;
      F->pvgPortsGrid->SetCol(1);
      // "MultiRows" switches to multiple selection and selects the row, which lets a test build up
      // a range for calibration. Without it the grid goes to single selection, and that setting
      // stays for later requests.
      if (P3() == QLatin1String("MultiRows")) {
        F->pvgPortsGrid->SetSelectionType(VelmGrid::TSelectionType::stMultRows);
        F->pvgPortsGrid->SelectDataRow(row, true);
      } else {
        F->pvgPortsGrid->SetSelectionType(VelmGrid::TSelectionType::stOneRow);
        F->pvgPortsGrid->SetDataRow(row);
      }
      return true;
    }
    if (table == QLatin1String("Groups")) {
      F->pvgGroupsGrid->setFocus();
      const int col = int(FXOGroupColumns().indexOf(P2()));
      return col >= 0 && PvGridFindRow(F->pvgGroupsGrid, col, P3()) >= 0;
    }
    return false;
  }

  bool UTCTableSet() override {
    if (!F) return false;
    if (CmdName() == QLatin1String("Ports")) {
      const int col = int(FXOPortColumns().indexOf(P2()));
      if (col < 0 || F->pvgPortsGrid->DataRowCount() == 0) return false;
      // The Enabled column is flipped whatever value the request carries; the other columns get
      // the text of the third parameter.
      if (col == TfrmAnalogInterfacesFXO::pcEnabled)
        F->EnableDisablePort(F->pvgPortsGrid->DataRow());
      else
        PvGridSetText(F->pvgPortsGrid, col, F->pvgPortsGrid->DataRow(), P3());
      return true;
    }
    const int col = int(FXOGroupColumns().indexOf(P2()));
    if (col < 0 || F->pvgGroupsGrid->DataRowCount() == 0) return false;
    F->pvgGroupsGrid->CancelEdit();
    PvGridSafeSetText(F->pvgGroupsGrid, col, F->pvgGroupsGrid->DataRow(), P3());
    return true;
  }

  // Reads the current row. An unknown table or column and an empty grid all give an empty string,
  // the same as an empty cell.
  QString UTCTableGet() override {
    if (!F) return {};
    const bool ports = CmdName() == QLatin1String("Ports");
    if (!ports && CmdName() != QLatin1String("Groups")) return {};
    VelmGrid::TVedavoGrid* grid = ports ? F->pvgPortsGrid : F->pvgGroupsGrid;
    const int col = int((ports ? FXOPortColumns() : FXOGroupColumns()).indexOf(P2()));
    if (col < 0 || grid->DataRowCount() == 0) return {};
    return PvGridGetText(grid, col, grid->DataRow());
  }

private:
  TfrmAnalogInterfacesFXO* F;
};

}  // namespace

void RegisterAnalogFXOForm() {
  // Makes repeated calls harmless: names and wrapper are registered the first time only.
  static bool done = false;
  if (done) return;
  done = true;
  // The plain window ignores the owner it is offered and is created without one; the modal variant
  // below takes it.
  TWindowRegistry::Register(QStringLiteral("TfrmAnalogInterfacesFXO"), [](QWidget*) { return new TfrmAnalogInterfacesFXO; });
  TWindowRegistry::Register(QStringLiteral("TfrmAnalogInterfacesFXOModal"), [](QWidget* owner) { return new TfrmAnalogInterfacesFXOModal(owner); });
  RegisterFormWrapper(&TfrmAnalogInterfacesFXO::staticMetaObject, &TUTCFXOWrapper::Create);
}
