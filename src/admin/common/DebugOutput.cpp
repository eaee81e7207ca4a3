/*
 * Keeps one shared trace sink behind a mutex and passes trace lines to it, dropping them while the
 * sink is empty.
 */
#include "DebugOutput.h"

#include "qtvcl/CodePage1252.h"
#include "qtvcl/TextRules.h"

#include <mutex>

namespace {
std::mutex g_sinkMutex;
TDebugPrintSink& sink() {
  static TDebugPrintSink s;
  return s;
}
}  // namespace

void SetDebugPrintSink(TDebugPrintSink s) {
  std::lock_guard lock(g_sinkMutex);
  sink() = std::move(s);
}

void __DP(const QString&) {}

void __DP(const QString& group, int level, const QString& text) {
  TDebugPrintSink s;
  {
    std::lock_guard lock(g_sinkMutex);
    s = sink();
  }
  // Called on the copy after the lock is released, so a sink may trace or replace itself without
  // deadlocking.
  if (s) s(qtvcl::CodePage1252::FromUnicode(group), level, qtvcl::CodePage1252::FromUnicode(text));
}

void __DP(const QString& group, int level, const QString& format, const QVariantList& args) {
  __DP(group, level, qtvcl::TextRules::Format(format, args));
}
