// The main of the program's benchmarks: private per-user folders, offscreen Qt, the network layers
// and the server-call library set up around the runs, and taken down in order afterwards.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <functional>

#include "core/VelmConnection.h"
#include "esl/ESL_Object_Manager.h"
#include "uilib/UTC_Mode.h"
#include "uilib/VelmUILibA.h"
#include "velmnet/SSL_Socket.h"
#include "velmnet/Sockets.h"
#include "velmnet/VelmN_Tunnel.h"

// Runs the registered benchmarks as program `name`. Afterwards `release` (by default the
// disconnection) frees what the benchmarks kept before the library is taken down.
inline int RunAdminBenchmarks(int argc, char** argv, const char* name, const std::function<void()>& release = {}) {
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("cfg")).toLocal8Bit());
  qputenv("XDG_RUNTIME_DIR", home.filePath(QStringLiteral("rt")).toLocal8Bit());
  qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toLocal8Bit());
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ESL_Object_Manager::startup();
  winsock_startup();
  ssl_socket_init();
  (void)tcp_socket_tss_data();
  int qargc = 1;
  QByteArray program(name);
  char* qargv[] = {program.data(), nullptr};
  QApplication app(qargc, qargv);
  ADLL_Init();
  InitExceptionCallback();
  CMN_Enforce_UTC_Mode(1);
  TConnection::SetUTCAttempts(1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (release)
    release();
  else
    Disconnect();
  FreeExceptionCallback();
  ADLL_Fini();
  velmn_notify_shutdown();
  ssl_socket_fini();
  winsock_shutdown();
  ESL_Object_Manager::shutdown();
  return 0;
}
