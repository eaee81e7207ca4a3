#include "forms/security/SPMMessages.h"

#include <algorithm>

#include "forms/security/SPMGarden.h"

namespace SPM {

namespace {

constexpr const char* kSpmMsgRange =
    "The child item (network, ip range, host) should always be within address range of a parent item.";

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

TSPMMessages SPMSyntaxCheck(const TSPMGarden& garden) {
  TSPMMessages messages;
  TSPMDbModuleEx& m = SPMDbModule();
  if (m.SPMDbInfoEx() && m.SPMDbInfoEx()->DbDamaged) messages.push_back({spmmiSPMDBDamaged, QString(), QString()});
  if (m.SPMConfig() && m.SPMConfig()->BridgingMode) messages.push_back({spmmiBridgingMode, QString(), QString()});
  garden.ForEachNode([&](TSPMNode* n) { n->SyntaxCheck(messages); });
  return messages;
}

}  // namespace SPM
