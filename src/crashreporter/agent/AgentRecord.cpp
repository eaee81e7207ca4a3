#include "AgentRecord.h"

#include <array>

namespace crashrep {

namespace {
const std::array<const char*, 9> kAppIds = {"VelmIE", "TOMBRA", "KESTO", "MIRRA", "DUNO",
                                            "SALTO",  "VELMADMIN", "BRIVA", "VORSK"};

void line(ByteBuffer& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
  out.push_back('\n');
}

// Reads lines ending in LF or CR LF.
class LineReader {
public:
  explicit LineReader(const ByteBuffer& b) : m_b(b) {}
  bool next(std::string& out) {
    out.clear();
    if (m_pos >= m_b.size()) return false;
    while (m_pos < m_b.size() && m_b[m_pos] != '\n') out.push_back(char(m_b[m_pos++]));
    if (m_pos < m_b.size()) ++m_pos;
    if (!out.empty() && out.back() == '\r') out.pop_back();
    return true;
  }

private:
  const ByteBuffer& m_b;
  std::size_t m_pos = 0;
};

// Unsigned decimal, 0 when the text is not a number.
std::int32_t readNumber(const std::string& s) {
  if (s.empty() || s.size() > 10) return 0;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + std::uint64_t(c - '0');
  }
  return v > 0xffffffffu ? 0 : std::int32_t(std::uint32_t(v));
}
}  // namespace

ByteBuffer serializeAgentRecord(const AgentRecord& r) {
  ByteBuffer out;
  line(out, r.name);
  line(out, r.appId);
  line(out, std::to_string(r.pid));
  line(out, r.supportEmail);
  line(out, std::to_string(r.restartPid));
  line(out, r.restartPath);
  line(out, r.crashPrompt);
  line(out, r.hangPrompt);
  for (const auto& f : r.files) line(out, f);
  line(out, std::string());
  line(out, r.zipFolder);
  line(out, r.zipPrefix);
  return out;
}

AgentRecord parseAgentRecord(const ByteBuffer& bytes) {
  AgentRecord r;
  LineReader in(bytes);
  std::string s;
  if (in.next(s)) r.name = s;
  if (in.next(s)) r.appId = s;
  if (in.next(s)) r.pid = readNumber(s);
  if (in.next(s)) r.supportEmail = s;
  if (in.next(s)) r.restartPid = readNumber(s);
  if (in.next(s)) r.restartPath = s;
  if (in.next(s)) r.crashPrompt = s;
  if (in.next(s)) r.hangPrompt = s;
  while (in.next(s) && !s.empty()) r.files.push_back(s);
  if (in.next(s)) r.zipFolder = s;
  if (in.next(s)) r.zipPrefix = s;
  return r;
}

ByteBuffer makePidPayload(std::int32_t pid) {
  ByteBuffer out;
  line(out, std::to_string(pid));
  return out;
}

std::int32_t parsePidPayload(const ByteBuffer& bytes) {
  LineReader in(bytes);
  std::string s;
  return in.next(s) ? readNumber(s) : 0;
}

std::string appIdToText(int id) { return id >= 0 && id < int(kAppIds.size()) ? kAppIds[std::size_t(id)] : ""; }

int appIdFromText(const std::string& text) {
  for (std::size_t i = 0; i < kAppIds.size(); ++i)
    if (text == kAppIds[i]) return int(i);
  return 0;
}

AgentRecord findAgentByPid(SharedMemoryImpl& registry, std::int32_t pid) {
  const int n = registry.recordCount();
  for (int i = 0; i < n; ++i) {
    AgentRecord r = parseAgentRecord(registry.recordAt(i));
    if (r.pid == pid) return r;
  }
  return {};
}

std::string firstListedFolder(const AgentRecord& r) { return r.files.empty() ? std::string() : r.files.front(); }

AgentRecord makeUserRequestRecord(const std::string& name, int appId, std::int32_t pid, const std::string& supportEmail,
                                  const std::string& restartPath, const std::vector<std::string>& files,
                                  const std::string& zipPrefix, const std::string& zipFolder,
                                  const std::string& crashPrompt, const std::string& hangPrompt) {
  AgentRecord r;
  r.name = name;
  r.appId = appIdToText(appId);
  r.pid = pid;
  r.supportEmail = supportEmail;
  r.restartPath = restartPath;
  r.files = files;
  r.zipPrefix = zipPrefix;
  r.zipFolder = zipFolder;
  r.crashPrompt = crashPrompt.empty() ? name + "  experienced a problem. Do you wish to send logs to Vedavo?" : crashPrompt;
  r.hangPrompt = hangPrompt.empty() ? r.crashPrompt : hangPrompt;
  return r;
}

}  // namespace crashrep
