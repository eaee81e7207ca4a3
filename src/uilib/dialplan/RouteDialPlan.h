// Route transformations and the route dial plan: the first enabled route whose pattern
// matches a number rewrites it.
#pragma once

#include <cstddef>
#include <vector>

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

class IRouteDialPlan {
 public:
  virtual ~IRouteDialPlan() = default;
  virtual void clear() = 0;
  // Index of the new route; throws PatternException or TransformationException and then
  // leaves the list unchanged.
  virtual int addRoute(const char* pattern, int routeNumber, const char* transformation) = 0;
  virtual void setEnabled(int index, bool enabled) = 0;
  virtual int count() const = 0;
  // Rewrites `number` into `out` (65 bytes) through the first enabled matching route.
  virtual bool route(const char* number, char* out, int& routeNumber) const = 0;
  // Pattern (100 bytes, normal form without '+'), transformation (65 bytes); -1 out of range.
  virtual int getRoute(int index, char* pattern, char* transformation, int& routeNumber) const = 0;
};

class RouteDialPlan : public IRouteDialPlan {
 public:
  void clear() override { entries_.clear(); }
  int addRoute(const char* pattern, int routeNumber, const char* transformation) override;
  void setEnabled(int index, bool enabled) override;
  int count() const override { return static_cast<int>(entries_.size()); }
  bool route(const char* number, char* out, int& routeNumber) const override;
  int getRoute(int index, char* pattern, char* transformation, int& routeNumber) const override;

 private:
  struct Entry {
    PatternImage image;
    int routeNumber = 0;
    TransformationPattern transformation{};
    bool enabled = true;
  };
  std::vector<Entry> entries_;
};

// 0: both accepted (the error text emptied); 1: the pattern fails; 2: the transformation
// fails. The error text (255 bytes) gets the reason.
VELM_EXTERN_C_API int TP_CheckInsidePlan(const char* pattern, const char* transformation,
                                         char* errorText);
