// Route transformations and the route dial plan: the first enabled route whose pattern
// matches a number rewrites it.
#pragma once

#include <cstddef>
#include <vector>

#include "IPC_DBIdentity.h"
#include "IPC_DBMgrGlobalTypes.h"
#include "esl/ESL_String.h"
#include "platform/VelmExport.h"
#include "uilib/dialplan/PatternImage.h"

class TransformationException : public ESL_Exception {
 public:
  explicit TransformationException(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// A transformation text: at most 64 symbols, stored without separators.
struct TransformationPattern {
  static constexpr std::size_t kMaxSymbols = 64;
  char text[kMaxSymbols + 1];

  // Normalises and checks the syntax; throws TransformationException.
  TransformationPattern& SetTransformation(const char* source);
};

// Applies `t` to `number` into `out` (kMaxSymbols + 1 bytes); throws TransformationException.
void applyTransformation(const TransformationPattern& t, const char* number, char* out);
// Checks that `t` accepts the numbers of `pattern`; throws TransformationException.
void checkTransformation(const TransformationPattern& t, const PatternImage& pattern);

// Where a route leads: its id, its type and, by type, a trunk group or a SIP server address.
class RouteDescription {
 public:
  static constexpr std::size_t kMaxAddress = 256;

  DB_ID id{0, -1};

  RouteType type() const { return type_; }
  // Sets the type first; the group or address of another type is then left as it was.
  void setType(RouteType type) { type_ = type; }
  bool hasVoiceGroup() const;
  bool hasIP() const { return type_ == rtSipServer; }
  // Setting the group of a type without one (or the address of a type without one) is a
  // programming error: asserted, and nothing changes.
  void setTrunkGroup(int id);
  int trunkGroup() const { return trunk_group_; }
  // Cut to kMaxAddress characters.
  void setAddress(const char* address);
  const char* address() const { return address_; }
  // "Route type: %s", with ", Trunk group ID: %d" or ", Sip server address: %s" by type.
  ESL_String describe() const;

 private:
  RouteType type_ = rtInternal;
  int trunk_group_ = 0;
  char address_[kMaxAddress + 1] = {};
};

class IRouteDialPlan {
 public:
  virtual ~IRouteDialPlan() = default;
  virtual void clear() = 0;
  // Index of the new route; throws PatternException or TransformationException and then
  // leaves the list unchanged.
  virtual int addRoute(const char* pattern, int routeNumber, const char* transformation,
                       const RouteDescription* description = nullptr) = 0;
  virtual void setEnabled(int index, bool enabled) = 0;
  virtual int count() const = 0;
  // Rewrites `number` into `out` (65 bytes) through the first enabled matching route.
  virtual bool route(const char* number, char* out, int& routeNumber,
                     RouteDescription* description = nullptr) const = 0;
  // Pattern (100 bytes, normal form without '+'), transformation (65 bytes); -1 out of range.
  virtual int getRoute(int index, char* pattern, char* transformation, int& routeNumber,
                       RouteDescription* description = nullptr) const = 0;
};

class RouteDialPlan : public IRouteDialPlan {
 public:
  void clear() override { entries_.clear(); }
  int addRoute(const char* pattern, int routeNumber, const char* transformation,
               const RouteDescription* description = nullptr) override;
  void setEnabled(int index, bool enabled) override;
  int count() const override { return static_cast<int>(entries_.size()); }
  bool route(const char* number, char* out, int& routeNumber,
             RouteDescription* description = nullptr) const override;
  int getRoute(int index, char* pattern, char* transformation, int& routeNumber,
               RouteDescription* description = nullptr) const override;

 private:
  struct Entry {
    PatternImage image;
    int routeNumber = 0;
    TransformationPattern transformation{};
    bool enabled = true;
    RouteDescription description;
  };
  std::vector<Entry> entries_;
};

// 0: both accepted (the error text emptied); 1: the pattern fails; 2: the transformation
// fails. The error text (255 bytes) gets the reason.
VELM_EXTERN_C_API int TP_CheckInsidePlan(const char* pattern, const char* transformation,
                                         char* errorText);
