// The system log's event types with their severities: the library's built-in table gives the
// defaults, the log server keeps the administrator's deviations from them.
#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>
#include <vector>

class ESyslogEventsError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct TSyslogEvent {
  std::int32_t EventID = 0;
  int Severity = 0;
  int DefaultSeverity = 0;
  int Group = 0;
  QString Name;
  QString Format;
  bool DiffersFromDescr() const { return Severity != DefaultSeverity; }
};

class TSyslogEventList {
public:
  // One event per entry of the built-in table, in table order, at its default severity.
  void LoadDefaults();
  // The defaults with the server's severities; an id the table lacks throws
  // "Unknown Event ID received from LogServer".
  void LoadFromLogServer();
  // How many events here differ in severity from the server's list.
  int ModifiedEventsCount() const;
  // When anything differs from the server, sends every deviation from the defaults (and the
  // events put back to their defaults, which the server would otherwise keep).
  void SaveToLogServer() const;

  int Count() const { return static_cast<int>(FEvents.size()); }
  TSyslogEvent& Events(int index) { return FEvents.at(static_cast<size_t>(index)); }
  TSyslogEvent* EventsByID(std::int32_t id);

private:
  std::vector<TSyslogEvent> FEvents;
};
