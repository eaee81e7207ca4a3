// The program's handling of the library's failure reports that other units need without the
// connection's declarations: the error display and the error frame of worker threads.
#pragma once

#include <QString>

#include <cstdint>

class EVelmDllException;
void ShowDLLException(const EVelmDllException& error);
void ExceptionCallback(std::int32_t xptnClass, const char* mess, void* context);

// A frame on a worker thread for library calls: while it is the innermost frame of its thread,
// the library's failure reports there are kept (the first one) instead of dropped, and Check()
// raises the kept one as the program's exception, as the user-interface thread would have seen it.
class TWorkerErrorFrame {
public:
  TWorkerErrorFrame();
  ~TWorkerErrorFrame();
  TWorkerErrorFrame(const TWorkerErrorFrame&) = delete;
  TWorkerErrorFrame& operator=(const TWorkerErrorFrame&) = delete;
  // Raises the kept report (and forgets it); nothing when there is none.
  void Check();

private:
  friend void ExceptionCallback(std::int32_t, const char*, void*);
  TWorkerErrorFrame* m_outer;
  std::int32_t m_class = -1;
  std::int32_t m_code = 0;
  QString m_text;
};
