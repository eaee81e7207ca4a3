// The problems of a policy as the window lists them: each message's type, default text and
// whether double-clicking it opens its node, the text of a message row, and the policy's check.
#pragma once

#include <QString>

#include <vector>

#include "forms/security/SPMNodes.h"
#include "grid/VedavoGridMediator.h"

class QWidget;

namespace SPM {

class TSPMGarden;

enum TSPMMessageType : int { spmmtNil = 0, spmmtWarning = 1, spmmtError = 2, spmmtFatalError = 3 };

struct TSPMMessageRec {
  TSPMMessageType Typ;
  const char* Caption;
  bool OpenNode;
};
const TSPMMessageRec& SPMMessageRecs(TSPMMessageId id);
QString SPMMessageTypeCaption(TSPMMessageType type);

TSPMMessageType MessageType(const TSPMMessage& m);
// The custom text when there is one, else the default text.
QString MessageText(const TSPMMessage& m);
// "[Error] text" followed by (\"path\") when the message is about a node.
QString MessageRowText(const TSPMMessage& m);
int MessageCountOfType(const TSPMMessages& messages, TSPMMessageType type);

// The message grid's rows: one per message (a row's data is its position in the list); the icon
// column shows the type's glyph, the others the type, the node path and the row's text. Nothing
// is edited and no message is filtered out.
class TSPMMessagesMediator : public VelmGrid::TVedavoGridMediator {
public:
  enum TColumnTag : int { ctIcon = 0, ctType = 1, ctLocation = 2, ctMessage = 3 };
  TSPMMessagesMediator(QWidget* form, const TSPMMessages* messages) : FForm(form), FMessages(messages) {}
  QWidget* Form() const { return FForm; }
  VelmGrid::TVedavoGrid* Grid() const { return FGrid; }
  // A new grid is given this mediator and its rows.
  void SetGrid(VelmGrid::TVedavoGrid* grid);
  virtual bool GetFiltered() { return FFiltered = false; }
  virtual void FilterRecord(const TSPMMessage&, bool& accept) { accept = true; }
  // The filter built again, then the grid's rows counted again.
  void UpdateMediator();
  // The message of a row's data, null for none.
  const TSPMMessage* Message(VelmGrid::TRowData row) const;

  int GetRootChildrenCount(VelmGrid::TVedavoGrid*) override;
  void GetRootChild(VelmGrid::TVedavoGrid*, int index, VelmGrid::TVedavoGridRowInfo& info) override;
  QVariant GetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, VelmGrid::TGetCellValuePurpose) override;
  void CustomDrawDataCell(VelmGrid::TVedavoGrid* grid, int tag, VelmGrid::TRowData row,
                          VelmGrid::TVedavoGridCellDrawState state, QRect& rect) override;

private:
  int MessageIndex(int rowIndex) const;
  QWidget* FForm;
  const TSPMMessages* FMessages;
  VelmGrid::TVedavoGrid* FGrid = nullptr;
  std::vector<int> FFilter;
  bool FFiltered = false;
};

// The policy's messages: a damaged database and the bridging mode (from the module), then every
// node's own check in the garden.
TSPMMessages SPMSyntaxCheck(const TSPMGarden& garden);

}  // namespace SPM
