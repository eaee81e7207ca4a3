// velmadmin-handover: leaves a login for the next VelmAdmin started with the hand-over token.
// Usage: velmadmin-handover <path of VelmAdmin> <address> <login name>
// The password is read from the first line of standard input, so it never shows in a process
// list. Prints the arguments to start VelmAdmin with.
#include "core/CredentialHandOver.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() != 4) {
    std::fprintf(stderr, "Usage: velmadmin-handover <path of VelmAdmin> <address> <login name> < password\n");
    return 2;
  }
  QTextStream in(stdin);
  const QString password = in.readLine();
  const QString program = QFileInfo(args[1]).absoluteFilePath();
  if (!WriteSUPToRegistry(PathToKeyName(program), args[2], args[3], password)) {
    std::fprintf(stderr, "velmadmin-handover: cannot write %s\n", qPrintable(HandOverFileName(PathToKeyName(program))));
    return 1;
  }
  std::printf("u=%s n=%s i=%s\n", qPrintable(args[2]), qPrintable(args[3]), kHandOverToken);
  return 0;
}
