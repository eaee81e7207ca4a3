#include "uilib/dialplan/RouteDialPlan.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "esl/ESL_Assert.h"
#include "uilib/TextUtils.h"

namespace {

const char kInconsistent[] = "Pattern and transformation are inconsistent";

}  // namespace

TransformationException::TransformationException(const char* format, ...) {
  va_list args;
  va_start(args, format);
  message_.vformat(format, args);
  va_end(args);
}

TransformationPattern& TransformationPattern::SetTransformation(const char* source) {
  if (!source) throw TransformationException("Empty transformation is not allowed");
  std::size_t n = 0;
  for (; *source; ++source) {
    if (IsPhoneSeparator(*source)) continue;
    if (n == kMaxSymbols) throw TransformationException("Fatal error: memory buffer too small");
    text[n++] = *source;
  }
  text[n] = '\0';
  if (n == 0) throw TransformationException("Empty transformation is not allowed");
  bool afterAt = false;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (!IsTransformationChar(c) || (c == '~' && n > 1))
      throw TransformationException("Unrecognized transformation symbol (%c)", c);
    if (afterAt && !IsPhoneDigit(c))
      throw TransformationException("The transformation must not contain %c after \"%c\"", c, '@');
    if (c == '@') afterAt = true;
  }
  return *this;
}

void applyTransformation(const TransformationPattern& t, const char* number, char* out) {
  constexpr std::size_t kMax = TransformationPattern::kMaxSymbols;
  if (t.text[0] == '~' && number && out) {
    const std::size_t n = strnlen(number, kMax);
    std::memcpy(out, number, n);
    out[n] = '\0';
    return;
  }
  if (!number || !out) throw TransformationException(kInconsistent);
  std::size_t written = 0;
  auto write = [&](char c) {
    if (written == kMax) {
      out[written] = '\0';
      throw TransformationException("Fatal error: memory buffer too small");
    }
    out[written++] = c;
  };
  for (const char* s = t.text; *s; ++s) {
    const char c = *s;
    if (c == 'X' || c == 'D') {
      if (!*number) {
        out[written] = '\0';
        throw TransformationException(kInconsistent);
      }
      if (c == 'X') write(*number);
      ++number;
    } else if (c == '@') {
      while (*number && written < kMax - 1) write(*number++);
    } else {
      write(c);
    }
  }
  out[written] = '\0';
}

void checkTransformation(const TransformationPattern& t, const PatternImage& pattern) {
  if (std::strcmp(t.text, "~") == 0) return;
  unsigned n = 0, a = 0;
  for (const char* s = t.text; *s; ++s) {
    if (*s == 'D' || *s == 'X') ++n;
    if (*s == '@') ++a;
  }
  if (static_cast<unsigned>(pattern.isTailed()) != a)
    throw TransformationException(
        "The pattern and the transformation should contain the same number of \"%c\"", '@');
  if (pattern.width() != n)
    throw TransformationException(
        "Pattern and transformation are inconsistent: pattern describes phone numbers%s %d "
        "symbols long while the transformation accepts phone numbers%s %d symbols long",
        pattern.isTailed() ? " at least" : "", static_cast<int>(pattern.width()),
        a ? " at least" : "", static_cast<int>(n));
  std::vector<char> sample(pattern.width() + 2);
  pattern.writeSample(sample.data());
  char out[TransformationPattern::kMaxSymbols + 1];
  applyTransformation(t, sample.data(), out);
}

bool RouteDescription::hasVoiceGroup() const {
  return type_ == rtVoiceGroupPCM || type_ == rtVoiceGroupFXO || type_ == rtVoiceGroupBRI;
}

void RouteDescription::setTrunkGroup(int id) {
  ESL_ASSERT_TEXT(hasVoiceGroup(), "hasVoiceGroup()");
  if (hasVoiceGroup()) trunk_group_ = id;
}

void RouteDescription::setAddress(const char* address) {
  ESL_ASSERT_TEXT(hasIP(), "hasIP()");
  if (hasIP()) std::snprintf(address_, sizeof address_, "%s", address ? address : "");
}

ESL_String RouteDescription::describe() const {
  const char* type = __E2S_RouteType(type_);
  if (hasVoiceGroup()) return ESL_format("Route type: %s, Trunk group ID: %d", type, trunk_group_);
  if (hasIP()) return ESL_format("Route type: %s, Sip server address: %s", type, address_);
  return ESL_format("Route type: %s", type);
}

int RouteDialPlan::addRoute(const char* pattern, int routeNumber, const char* transformation,
                            const RouteDescription* description) {
  Entry e{PatternImage(pattern), routeNumber, {}, true, {}};
  e.transformation.SetTransformation(transformation);
  checkTransformation(e.transformation, e.image);
  if (description) e.description = *description;
  entries_.push_back(std::move(e));
  return count() - 1;
}

void RouteDialPlan::setEnabled(int index, bool enabled) {
  if (index >= 0 && index < count()) entries_[static_cast<std::size_t>(index)].enabled = enabled;
}

bool RouteDialPlan::route(const char* number, char* out, int& routeNumber,
                          RouteDescription* description) const {
  if (!number) return false;
  char copy[TransformationPattern::kMaxSymbols + 1];
  std::size_t n = 0;
  for (; *number; ++number) {
    if (IsPhoneSeparator(*number)) continue;
    if (n == TransformationPattern::kMaxSymbols) return false;
    copy[n++] = *number;
  }
  copy[n] = '\0';
  for (const Entry& e : entries_) {
    if (!e.enabled || !e.image.match(copy)) continue;
    applyTransformation(e.transformation, copy, out);
    routeNumber = e.routeNumber;
    if (description) *description = e.description;
    return true;
  }
  return false;
}

int RouteDialPlan::getRoute(int index, char* pattern, char* transformation, int& routeNumber,
                            RouteDescription* description) const {
  if (index < 0 || index >= count()) return -1;
  const Entry& e = entries_[static_cast<std::size_t>(index)];
  if (pattern) e.image.writeText(pattern);
  if (transformation) std::memcpy(transformation, e.transformation.text, sizeof e.transformation.text);
  routeNumber = e.routeNumber;
  if (description) *description = e.description;
  return 0;
}

int TP_CheckInsidePlan(const char* pattern, const char* transformation, char* errorText) {
  auto reason = [errorText](const char* text) {
    if (errorText) std::snprintf(errorText, 255, "%s", text);
  };
  try {
    RouteDialPlan plan;
    plan.addRoute(pattern, 0, transformation);
    reason("");
    return 0;
  } catch (const PatternException& e) {
    reason(e.what());
    return 1;
  } catch (const TransformationException& e) {
    reason(e.what());
    return 2;
  } catch (...) {
    reason("Unknown exception");
    return 2;
  }
}
