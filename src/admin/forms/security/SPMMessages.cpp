/*
 * Turns message ids into types and texts through one static table, and feeds a list of messages to
 * a grid as rows. SPMSyntaxCheck builds such a list from the module's state and the garden's
 * nodes. The mediator keeps only a pointer to its list, so UpdateMediator has to run after the
 * list changes for the row count and filter to match it. Each row's data is an index into that
 * list, which the cell and icon callbacks resolve through Message.
 */
#include "forms/security/SPMMessages.h"

#include <algorithm>

#include "common/AdminGlyphs.h"
#include "forms/security/SPMGarden.h"
#include "grid/VedavoGrid.h"

namespace SPM {

namespace {

constexpr const char* kSpmMsgRange =
    "The child item (network, ip range, host) should always be within address range of a parent item.";

// Indexed by the numeric value of TSPMMessageId, so the entries must stay in the order of that
// enumeration. Entry 0 doubles as the fallback for ids outside the table.
const TSPMMessageRec kSpmMessageRecs[] = {
    {spmmtNil, "", false},
    {spmmtFatalError, "SPM DB is damaged.", false},
    {spmmtWarning, "System is in Bridging Mode. SPM is not active.", false},
    {spmmtError,
     "If one of the protocols in service definition is \"any\" - no other protocol may be specified in the same service.",
     false},
    {spmmtError, "Protocols overlap for the same service.", false},
    {spmmtWarning, "UDP/TCP ports overlap for the same service.", true},
    {spmmtError, kSpmMsgRange, true},
    {spmmtError, kSpmMsgRange, true},
    {spmmtError, kSpmMsgRange, true},
    {spmmtError, "Invalid address range.", true},
};

}  // namespace

const TSPMMessageRec& SPMMessageRecs(TSPMMessageId id) {
  const int i = int(id);
  return kSpmMessageRecs[i >= 0 && i < int(std::size(kSpmMessageRecs)) ? i : 0];
}

QString SPMMessageTypeCaption(TSPMMessageType type) {
  switch (type) {
    case spmmtWarning: return QStringLiteral("Warning");
    case spmmtError: return QStringLiteral("Error");
    case spmmtFatalError: return QStringLiteral("Fatal Error");
    default: return QString();
  }
}

TSPMMessageType MessageType(const TSPMMessage& m) { return SPMMessageRecs(m.MessageId).Typ; }

// A custom text replaces only the caption; the type still comes from the id. Captions are read as
// Latin-1, so table texts must keep to that range.
QString MessageText(const TSPMMessage& m) {
  return m.CustomText.isEmpty() ? QString::fromLatin1(SPMMessageRecs(m.MessageId).Caption) : m.CustomText;
}

QString MessageRowText(const TSPMMessage& m) {
  QString t = QLatin1Char('[') + SPMMessageTypeCaption(MessageType(m)) + QStringLiteral("] ") + MessageText(m);
  if (!m.NodeFileName.isEmpty()) t += QStringLiteral(" (\"") + m.NodeFileName + QStringLiteral("\")");
  return t;
}

int MessageCountOfType(const TSPMMessages& messages, TSPMMessageType type) {
  return int(std::count_if(messages.begin(), messages.end(), [&](const TSPMMessage& m) { return MessageType(m) == type; }));
}

void TSPMMessagesMediator::SetGrid(VelmGrid::TVedavoGrid* grid) {
  if (grid == FGrid) return;
  // The old grid is released only if it still points here; it may have been given another mediator
  // since.
  if (FGrid && FGrid->Mediator() == this) FGrid->SetMediator(nullptr);
  FGrid = grid;
  FFilter.clear();
  if (FGrid) FGrid->SetMediator(this);
  UpdateMediator();
}

void TSPMMessagesMediator::UpdateMediator() {
  FFilter.clear();
  // GetFiltered must run before the rows are counted: it also sets FFiltered, which decides
  // whether FFilter is used at all.
  if (GetFiltered() && FMessages)
    for (int i = 0; i < int(FMessages->size()); ++i) {
      bool accept = true;
      FilterRecord((*FMessages)[std::size_t(i)], accept);
      if (accept) FFilter.push_back(i);
    }
  if (!FGrid || FGrid->Mediator() != this) return;
  FGrid->UpdateRowCount();
  FGrid->InvalidateGrid();  // a position holds another message now
}

// Maps a grid position to an index in the message list, or -1. With a filter holding {2, 5}, row 1
// gives 5 and row 2 gives -1; unfiltered, the position is the index itself.
int TSPMMessagesMediator::MessageIndex(int rowIndex) const {
  if (FFiltered) return rowIndex >= 0 && rowIndex < int(FFilter.size()) ? FFilter[std::size_t(rowIndex)] : -1;
  return FMessages && rowIndex >= 0 && rowIndex < int(FMessages->size()) ? rowIndex : -1;
}

// The index is checked against the current size, so row data left from a longer list yields null.
// The pointer refers into the vector and lasts only until the list is changed.
const TSPMMessage* TSPMMessagesMediator::Message(VelmGrid::TRowData row) const {
  if (!row || !FMessages) return nullptr;
  const int i = RowDataToInt(row, -1);
  return i >= 0 && i < int(FMessages->size()) ? &(*FMessages)[std::size_t(i)] : nullptr;
}

int TSPMMessagesMediator::GetRootChildrenCount(VelmGrid::TVedavoGrid*) {
  if (FFiltered) return int(FFilter.size());
  return FMessages ? int(FMessages->size()) : 0;
}

void TSPMMessagesMediator::GetRootChild(VelmGrid::TVedavoGrid*, int index, VelmGrid::TVedavoGridRowInfo& info) {
  info.Data = IntToRowData(MessageIndex(index), -1);
}

QVariant TSPMMessagesMediator::GetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row,
                                            VelmGrid::TGetCellValuePurpose) {
  const TSPMMessage* m = Message(row);
  if (!m) return QString();
  switch (tag) {
    case ctType: return SPMMessageTypeCaption(MessageType(*m));
    case ctLocation: return m->NodeFileName;
    case ctMessage: return MessageRowText(*m);
    default: return QString();
  }
}

void TSPMMessagesMediator::CustomDrawDataCell(VelmGrid::TVedavoGrid* grid, int tag, VelmGrid::TRowData row,
                                              VelmGrid::TVedavoGridCellDrawState, QRect& rect) {
  const TSPMMessage* m = tag == ctIcon ? Message(row) : nullptr;
  if (!m) return;
  // Errors and fatal errors share one glyph; a message of type spmmtNil gets none.
  switch (MessageType(*m)) {
    case spmmtWarning: DrawGridCellGlyph(grid, rect, cgkWarning); break;
    case spmmtError:
    case spmmtFatalError: DrawGridCellGlyph(grid, rect, cgkError); break;
    default: break;
  }
}

TSPMMessages SPMSyntaxCheck(const TSPMGarden& garden) {
  TSPMMessages messages;
  TSPMDbModuleEx& m = SPMDbModule();
  if (m.SPMDbInfoEx() && m.SPMDbInfoEx()->DbDamaged) messages.push_back({spmmiSPMDBDamaged, QString(), QString()});
  if (m.SPMConfig() && m.SPMConfig()->BridgingMode) messages.push_back({spmmiBridgingMode, QString(), QString()});
  // Nodes append to the same list, so the module-wide messages stay ahead of theirs.
  garden.ForEachNode([&](TSPMNode* n) { n->SyntaxCheck(messages); });
  return messages;
}

}  // namespace SPM
