// What an agent registers with the reporter, the request-queue payload and the application IDs.
// Texts are 8-bit (UTF-8 here) and carry no line breaks: the text form has no escaping.
#pragma once

#include "SharedMemoryImpl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace crashrep {

struct AgentRecord {
  std::string name;
  std::string appId;
  std::string supportEmail;
  std::int32_t restartPid = 0;
  std::string restartPath;
  std::vector<std::string> files;  // the first entry is also the folder for hang logs and dumps
  std::string zipPrefix;
  std::string zipFolder;
  std::int32_t pid = 0;
  std::string crashPrompt;
  std::string hangPrompt;

  bool operator==(const AgentRecord&) const = default;
};

ByteBuffer serializeAgentRecord(const AgentRecord& record);
AgentRecord parseAgentRecord(const ByteBuffer& bytes);
ByteBuffer makePidPayload(std::int32_t pid);
std::int32_t parsePidPayload(const ByteBuffer& bytes);

// "VelmIE", "TOMBRA", ... "VORSK" for 0 to 8; "" for any other number.
std::string appIdToText(int id);
// The number of a table text; 0 for any other text.
int appIdFromText(const std::string& text);

// First registered record with this pid (each count and fetch locks the registry by itself);
// an empty record when none.
AgentRecord findAgentByPid(SharedMemoryImpl& registry, std::int32_t pid);
std::string firstListedFolder(const AgentRecord& record);

AgentRecord makeUserRequestRecord(const std::string& name, int appId, std::int32_t pid, const std::string& supportEmail,
                                  const std::string& restartPath, const std::vector<std::string>& files,
                                  const std::string& zipPrefix, const std::string& zipFolder,
                                  const std::string& crashPrompt, const std::string& hangPrompt);

}  // namespace crashrep
