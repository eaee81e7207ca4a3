// Dumps of an agent's process into the agent's folder (an ELF core, see dump/CoreDump.h), named
// after the kernel version and the local time, keeping the folder's newest 30 dumps.
#pragma once

#include <QString>

namespace crashrep {

inline constexpr int kDumpsKept = 30;

// The folder for the next dump; a separator is added when it has none at the end.
void setDumpFolder(const QString& folder);
QString dumpFolder();
// Writes one dump and returns its path; empty when the file cannot be created, the process
// cannot be read, or no folder is set. The file is 0600: it holds the process's memory.
QString writeMiniDump(const QString& suffix, int pid, const QString& namePrefix);
// Deletes all but the newest kDumpsKept dumps (*.dmp) of the dump folder.
void pruneDumpFolder();
// The file name for a dump taken now.
QString dumpFileName(const QString& namePrefix, const QString& suffix);

}  // namespace crashrep
