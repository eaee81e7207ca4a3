// The optional reports library of the program folder and the two calls it takes.
#pragma once

#include <QString>

// The reports library beside the program, loaded when present; without it every call does
// nothing and IsLoaded says so.
class TVelmCDRLibWrapper {
public:
  TVelmCDRLibWrapper() = default;
  ~TVelmCDRLibWrapper();
  TVelmCDRLibWrapper(const TVelmCDRLibWrapper&) = delete;
  TVelmCDRLibWrapper& operator=(const TVelmCDRLibWrapper&) = delete;

  static TVelmCDRLibWrapper& Instance();
  // The program folder + the library's file name.
  static QString LibName();

  // Loads the library when not loaded; false (and a line in the debug output saying why) when it
  // is absent or cannot be loaded.
  bool LoadCDRLib();
  void UnLoadCDRLib();
  bool IsLoaded() const { return FHandle != nullptr; }
  // Why the last load failed ("" after a load).
  const QString& LoadError() const { return FLoadError; }
  // The library's exports, looked up at each call; a missing export is skipped.
  void SetConnectionString(const QString& text);
  void CloseReportsWindow();

private:
  void* FHandle = nullptr;
  QString FLoadError;
};
