/*
 * Writes an ELF core file of a running process from outside, using ptrace for the registers and
 * /proc for memory, mappings and process data. The threads are stopped first and stay stopped
 * until the function returns, so that registers, mappings and memory belong to the same moment.
 * All sizes are then settled before anything is written, because the program headers at the start
 * of the file must give the offsets of the memory behind them. The caller keeps the descriptor,
 * whose old content is replaced.
 */
#include "CoreDump.h"

#include <dirent.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/procfs.h>
#include <sys/ptrace.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

namespace crashrep {

namespace {

// Limits the memory bytes only; headers and notes come on top.
constexpr std::uint64_t kMaxDumpBytes = std::uint64_t(1) << 30;

// One entry of the process's address space; end is the first address behind it. fileSize stays at
// or below end - start and is 0 for a mapping whose content is left out.
struct Mapping {
  std::uint64_t start = 0, end = 0, offset = 0;
  bool r = false, w = false, x = false, priv = false;
  bool dontDump = false;
  bool written = false;  // private pages copied on write (relocated data, even if now read-only)
  std::string path;
  std::uint64_t fileSize = 0;  // bytes written into the core
};

struct ThreadRegs {
  int tid = 0;
  user_regs_struct regs{};
  user_fpregs_struct fpregs{};
  bool haveFp = false;
};

// Reads to the end of the stream and does not ask for the size, which /proc files report as 0. A
// file that cannot be opened gives an empty string.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Empty when the process is gone. Only names that start with a digit count, which drops "." and
// "..".
std::vector<int> listThreads(int pid) {
  std::vector<int> out;
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] >= '0' && e->d_name[0] <= '9') out.push_back(std::atoi(e->d_name));
    ::closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<Mapping> readMappings(int pid) {
  std::vector<Mapping> out;
  // smaps repeats each line of maps and adds detail lines below it, two of which decide what is
  // dumped. Those details belong to the header read last, hence out.back().
  std::istringstream in(readFile("/proc/" + std::to_string(pid) + "/smaps"));
  std::string line;
  while (std::getline(in, line)) {
    unsigned long long a, b, off;
    char perms[8] = {};
    int consumed = 0;
    const auto space = line.find(' ');
    // A header's first word holds only hex digits and '-', as in "7f10-7f20"; a detail line such
    // as "Size:" fails on its letters or the colon.
    const bool header = space != std::string::npos && space > 0 &&
                        std::all_of(line.begin(), line.begin() + long(space),
                                    [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == '-'; });
    // %n is not counted by sscanf, so four conversions are the full result, and consumed stays 0
    // unless the inode was matched too. It then marks where the path begins, which keeps a path
    // with spaces whole.
    if (header && std::sscanf(line.c_str(), "%llx-%llx %7s %llx %*s %*s%n", &a, &b, perms, &off, &consumed) >= 4 &&
        consumed > 0) {
      // A mapping's first line: "start-end perms offset dev inode [path]".
      Mapping m;
      m.start = a;
      m.end = b;
      m.offset = off;
      m.r = perms[0] == 'r';
      m.w = perms[1] == 'w';
      m.x = perms[2] == 'x';
      m.priv = perms[3] == 'p';
      std::string rest = line.substr(std::size_t(consumed));
      const auto p = rest.find_first_not_of(' ');
      m.path = p == std::string::npos ? std::string() : rest.substr(p);
      out.push_back(m);
    } else if (line.compare(0, 10, "Anonymous:") == 0 && !out.empty()) {
      // A private file mapping with anonymous pages has been changed in memory, so its file on
      // disk no longer gives its content.
      out.back().written = std::strtoull(line.c_str() + 10, nullptr, 10) > 0;
    } else if (line.compare(0, 8, "VmFlags:") == 0 && !out.empty()) {
      std::istringstream flags(line.substr(8));
      std::string f;
      while (flags >> f)
        if (f == "dd") out.back().dontDump = true;
    }
  }
  return out;
}

bool isFileBacked(const Mapping& m) { return !m.path.empty() && m.path[0] == '/'; }

// How much of a mapping goes into the core.
std::uint64_t dumpSize(const Mapping& m, int memFd) {
  if (!m.r || m.dontDump || m.path == "[vsyscall]" || m.path == "[vvar]") return 0;
  // Anonymous memory and private file pages that are writable or were changed go in whole, since
  // nothing else holds their content. An untouched code mapping can be read from its file and
  // falls through.
  if (!isFileBacked(m) || (m.priv && (m.w || m.written))) return m.end - m.start;
  // The first page of a mapped ELF file is kept, so that the core carries the header by which a
  // debugger can identify the module.
  if (m.offset == 0) {
    unsigned char magic[4] = {};
    if (::pread(memFd, magic, 4, off_t(m.start)) == 4 && std::memcmp(magic, ELFMAG, SELFMAG) == 0)
      return std::min<std::uint64_t>(4096, m.end - m.start);
  }
  return 0;
}

void addNote(std::string& out, const char* name, std::uint32_t type, const void* desc, std::size_t size) {
  Elf64_Nhdr h{};
  // The name's size includes its terminator but not the padding: "CORE" gives 5 and is followed by
  // 3 zero bytes. The outer % 4 makes the padding 0 when the size is already a multiple of 4.
  h.n_namesz = std::uint32_t(std::strlen(name) + 1);
  h.n_descsz = std::uint32_t(size);
  h.n_type = type;
  out.append(reinterpret_cast<const char*>(&h), sizeof h);
  out.append(name, h.n_namesz);
  out.append((4 - h.n_namesz % 4) % 4, '\0');
  out.append(static_cast<const char*>(desc), size);
  out.append((4 - size % 4) % 4, '\0');
}

// Continues after short writes and interruptions. The explicit offset leaves the descriptor's file
// position alone.
bool writeAll(int fd, const void* data, std::size_t size, off_t at) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, p, size, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= std::size_t(n);
    at += n;
  }
  return true;
}

// Stops every thread of the process (also those started while attaching).
class Seizure {
public:
  explicit Seizure(int pid) : m_pid(pid) {}
  // Detaching lets the threads run on. It happens on every return from writeCoreDump(), also when
  // stopAll() gave up halfway.
  ~Seizure() {
    for (int tid : m_stopped) ::ptrace(PTRACE_DETACH, tid, nullptr, nullptr);
  }
  bool stopAll(std::string& error) {
    // A thread not yet stopped can start others while the list is worked through, so the list is
    // read again until a round finds nothing new. After ten rounds the dump goes on with the
    // threads stopped so far.
    for (int round = 0; round < 10; ++round) {
      bool added = false;
      for (int tid : listThreads(m_pid)) {
        if (m_seen.count(tid)) continue;
        // Noted before attaching, so that a thread which has ended is not tried again in the next
        // round.
        m_seen.insert(tid);
        // PTRACE_SEIZE attaches without stopping the thread; PTRACE_INTERRUPT then asks for the
        // stop, and waitpid must report it before registers can be read.
        if (::ptrace(PTRACE_SEIZE, tid, nullptr, nullptr) != 0) {
          if (errno == ESRCH) continue;  // ended meanwhile
          error = std::string("cannot trace thread ") + std::to_string(tid) + ": " + std::strerror(errno);
          return false;
        }
        ::ptrace(PTRACE_INTERRUPT, tid, nullptr, nullptr);
        int status = 0;
        // A thread that ended instead of stopping is left out, as there is nothing to read or
        // detach.
        if (::waitpid(tid, &status, __WALL) == tid && !WIFEXITED(status) && !WIFSIGNALED(status))
          m_stopped.push_back(tid);
        added = true;
      }
      // The comma expression stores the message and yields false when no thread at all was
      // stopped.
      if (!added) return !m_stopped.empty() || (error = "no thread to trace", false);
    }
    return true;
  }
  const std::vector<int>& threads() const { return m_stopped; }

private:
  int m_pid;
  std::set<int> m_seen;
  std::vector<int> m_stopped;
};

}  // namespace

CoreDumpResult writeCoreDump(int pid, int fd) {
  CoreDumpResult result;
  // Must live to the end of the function: its destructor resumes the process, and memory is still
  // being read in the last loop.
  Seizure seizure(pid);
  if (!seizure.stopAll(result.error)) return result;

  std::vector<ThreadRegs> threads;
  for (int tid : seizure.threads()) {
    ThreadRegs t;
    t.tid = tid;
    // A thread without general registers is dropped, while missing floating-point registers only
    // leave out their note.
    if (::ptrace(PTRACE_GETREGS, tid, nullptr, &t.regs) != 0) continue;
    t.haveFp = ::ptrace(PTRACE_GETFPREGS, tid, nullptr, &t.fpregs) == 0;
    threads.push_back(t);
  }
  // The main thread first: a debugger shows the first thread as the current one.
  std::stable_partition(threads.begin(), threads.end(), [pid](const ThreadRegs& t) { return t.tid == pid; });
  if (threads.empty()) {
    result.error = "no thread registers";
    return result;
  }

  const std::string memPath = "/proc/" + std::to_string(pid) + "/mem";
  const int memFd = ::open(memPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (memFd < 0) {
    result.error = "cannot read the process memory";
    return result;
  }
  std::vector<Mapping> maps = readMappings(pid);
  std::uint64_t budget = kMaxDumpBytes;
  for (Mapping& m : maps) {
    // The budget is spent in the order of the list. Mappings of 700 MiB and 600 MiB get 700 and
    // 324 MiB, and those behind them get 0 but keep their program headers.
    m.fileSize = std::min(dumpSize(m, memFd), budget);
    budget -= m.fileSize;
  }

  // Notes: process info, then per thread its status and floating-point registers, the
  // auxiliary vector and the mapped files.
  std::string notes;
  {
    prpsinfo_t ps{};
    ps.pr_pid = pid;
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    // The command name stands in parentheses and may itself contain ')' or spaces, so the fields
    // are counted from the last one. In "42 (a) b) S 1 42 42" the state S is 2 behind it and the
    // parent id starts 4 behind it.
    const auto close = stat.rfind(')');
    if (close != std::string::npos && close + 2 < stat.size()) {
      ps.pr_sname = stat[close + 2];
      ps.pr_state = ps.pr_sname == 'R' ? 0 : 1;
      int ppid = 0, pgrp = 0, sid = 0;
      std::sscanf(stat.c_str() + close + 4, "%d %d %d", &ppid, &pgrp, &sid);
      ps.pr_ppid = ppid;
      ps.pr_pgrp = pgrp;
      ps.pr_sid = sid;
    }
    std::string comm = readFile("/proc/" + std::to_string(pid) + "/comm");
    if (!comm.empty() && comm.back() == '\n') comm.pop_back();
    // Copying one byte less than the field holds keeps the final zero of the cleared structure.
    std::strncpy(ps.pr_fname, comm.c_str(), sizeof ps.pr_fname - 1);
    std::string args = readFile("/proc/" + std::to_string(pid) + "/cmdline");
    std::replace(args.begin(), args.end(), '\0', ' ');
    std::strncpy(ps.pr_psargs, args.c_str(), sizeof ps.pr_psargs - 1);
    ps.pr_uid = ::getuid();
    ps.pr_gid = ::getgid();
    addNote(notes, "CORE", NT_PRPSINFO, &ps, sizeof ps);
  }
  for (const ThreadRegs& t : threads) {
    prstatus_t st{};
    st.pr_pid = t.tid;
    st.pr_ppid = 0;
    static_assert(sizeof st.pr_reg == sizeof t.regs, "register block layout");
    std::memcpy(&st.pr_reg, &t.regs, sizeof t.regs);
    // A thread's status note comes before its floating-point note, since a debugger assigns the
    // registers that follow to the thread named last.
    addNote(notes, "CORE", NT_PRSTATUS, &st, sizeof st);
    if (t.haveFp) addNote(notes, "CORE", NT_FPREGSET, &t.fpregs, sizeof t.fpregs);
  }
  {
    const std::string auxv = readFile("/proc/" + std::to_string(pid) + "/auxv");
    if (!auxv.empty()) addNote(notes, "CORE", NT_AUXV, auxv.data(), auxv.size());
  }
  {
    std::vector<std::uint64_t> words;
    std::string names;
    std::uint64_t count = 0;
    for (const Mapping& m : maps) {
      if (!isFileBacked(m)) continue;
      words.push_back(m.start);
      words.push_back(m.end);
      // The note counts file offsets in pages of the size given in its head: offset 0x3000 is
      // stored as 3. The paths follow all number triples in the same order, so both must be
      // collected in one pass.
      words.push_back(m.offset / 4096);
      names.append(m.path);
      names.push_back('\0');
      ++count;
    }
    std::string desc;
    const std::uint64_t head[2] = {count, 4096};
    desc.append(reinterpret_cast<const char*>(head), sizeof head);
    desc.append(reinterpret_cast<const char*>(words.data()), words.size() * sizeof(std::uint64_t));
    desc.append(names);
    addNote(notes, "CORE", NT_FILE, desc.data(), desc.size());
  }

  // Layout: ELF header, program headers, notes, then the page-aligned memory.
  std::vector<const Mapping*> loads;
  for (const Mapping& m : maps)
    if (m.path != "[vsyscall]") loads.push_back(&m);
  // One header for the notes plus one for each mapping, including those without bytes in the file.
  const std::size_t phnum = 1 + loads.size();
  Elf64_Ehdr eh{};
  std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
  eh.e_ident[EI_CLASS] = ELFCLASS64;
  eh.e_ident[EI_DATA] = ELFDATA2LSB;
  eh.e_ident[EI_VERSION] = EV_CURRENT;
  eh.e_ident[EI_OSABI] = ELFOSABI_NONE;
  eh.e_type = ET_CORE;
  eh.e_machine = EM_X86_64;
  eh.e_version = EV_CURRENT;
  eh.e_phoff = sizeof eh;
  eh.e_ehsize = sizeof eh;
  eh.e_phentsize = sizeof(Elf64_Phdr);
  eh.e_phnum = std::uint16_t(phnum > 0xffff ? 0xffff : phnum);

  std::vector<Elf64_Phdr> ph(phnum);
  std::uint64_t offset = sizeof eh + phnum * sizeof(Elf64_Phdr);
  ph[0].p_type = PT_NOTE;
  ph[0].p_offset = offset;
  ph[0].p_filesz = notes.size();
  ph[0].p_align = 4;
  offset += notes.size();
  // Rounds up to the next page. Two mappings and 1000 bytes of notes end at 64 + 3 * 56 + 1000 =
  // 1232, so memory starts at 4096.
  offset = (offset + 4095) & ~std::uint64_t(4095);
  for (std::size_t i = 0; i < loads.size(); ++i) {
    const Mapping& m = *loads[i];
    Elf64_Phdr& p = ph[i + 1];
    p.p_type = PT_LOAD;
    p.p_flags = (m.r ? PF_R : 0) | (m.w ? PF_W : 0) | (m.x ? PF_X : 0);
    p.p_vaddr = m.start;
    p.p_memsz = m.end - m.start;
    // May be smaller than p_memsz; a debugger then knows the address range but finds the rest of
    // its content absent from the core.
    p.p_filesz = m.fileSize;
    p.p_offset = offset;
    p.p_align = 4096;
    // Stays page-aligned, because mappings, the single kept page and the budget are all whole
    // pages.
    offset += m.fileSize;
  }

  // Emptying the file first removes old content, so the gap between the notes and the first page
  // reads as zero.
  bool ok = ::ftruncate(fd, 0) == 0 && writeAll(fd, &eh, sizeof eh, 0) &&
            writeAll(fd, ph.data(), ph.size() * sizeof(Elf64_Phdr), sizeof eh) &&
            writeAll(fd, notes.data(), notes.size(), off_t(ph[0].p_offset));
  std::vector<char> buf(1 << 20);
  for (std::size_t i = 0; ok && i < loads.size(); ++i) {
    const Mapping& m = *loads[i];
    std::uint64_t done = 0;
    while (done < m.fileSize) {
      const std::size_t chunk = std::size_t(std::min<std::uint64_t>(buf.size(), m.fileSize - done));
      ssize_t n = ::pread(memFd, buf.data(), chunk, off_t(m.start + done));
      // Pages that cannot be read (guard pages, device memory) read as zero.
      if (n <= 0) {
        std::memset(buf.data(), 0, chunk);
        n = ssize_t(chunk);
      }
      // Placed by the offset in the program header, which was computed from the same fileSize, so
      // headers and data cannot drift apart. A short read just moves on by n.
      ok = writeAll(fd, buf.data(), std::size_t(n), off_t(ph[i + 1].p_offset + done));
      if (!ok) break;
      done += std::uint64_t(n);
    }
  }
  ::close(memFd);
  if (ok) {
    // Brings the file to its computed length even when no memory follows the notes and their
    // padding was never written.
    if (::ftruncate(fd, off_t(offset)) != 0) ok = false;
  }
  result.ok = ok;
  // The counts are filled in after a failed write too, so ok alone tells whether the file is
  // complete.
  result.threads = int(threads.size());
  result.bytes = offset;
  if (!ok) result.error = "cannot write the core file";
  return result;
}

}  // namespace crashrep
