// The problems of a policy as the window lists them: each message's type, default text and
// whether double-clicking it opens its node, the text of a message row, and the policy's check.
#pragma once

#include <QString>

#include "forms/security/SPMNodes.h"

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

// The policy's messages: a damaged database and the bridging mode (from the module), then every
// node's own check in the garden.
TSPMMessages SPMSyntaxCheck(const TSPMGarden& garden);

}  // namespace SPM
