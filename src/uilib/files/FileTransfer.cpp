#include "uilib/files/FileTransfer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <random>
#include <vector>

#include "IPC_File_Transfer_io.h"
#include "IPC_File_io.h"
#include "esl/ESL_String.h"
#include "uilib/Proxy_Managers.h"

namespace {

// A generated record released with its free routine at scope end.
template <class T, void (*Free)(T*)>
struct Scoped_Record {
  T r{};
  Scoped_Record() = default;
  Scoped_Record(const Scoped_Record&) = delete;
  Scoped_Record& operator=(const Scoped_Record&) = delete;
  ~Scoped_Record() { Free(&r); }
};

t_path make_path(std::int32_t area, const char* name) {
  t_path p{};
  p.type = static_cast<t_io_type>(area);
  p.name = const_cast<char*>(name ? name : "");  // only encoded
  return p;
}

// One open file of an IFileRW stub. Leaving the scope closes it; while an earlier error is on
// its way up, a failing close is not raised so that the first error is the one reported.
class RemoteFile {
 public:
  RemoteFile(IPC_File_Transfer_io::IFileRW_client_stub& stub, std::int32_t area, const char* name, bool read,
             bool binary)
      : stub_(stub), name_(name ? name : ""), exceptions_(std::uncaught_exceptions()) {
    IPC_File_Transfer_io::t_open o{};
    o.read = read;
    o.binary = binary;
    o.path = make_path(area, name);
    Scoped_Record<IPC_File_Transfer_io::t_open_result, IPC_File_Transfer_io::t_open_result_Free> r;
    stub_.Open(&o, &r.r);
    if (!r.r.ok) throw ESL_Exception("unable to open file %s on Velm", name_.c_str());
    file_ = r.r.file;
    open_ = true;
  }
  ~RemoteFile() {
    if (!open_) return;
    if (std::uncaught_exceptions() > exceptions_) {
      try {
        open_ = false;
        stub_.Close(&file_);
      } catch (...) {
      }
      return;
    }
    try {
      close();
    } catch (...) {
      // A destructor raises nothing; callers close explicitly on the normal path.
    }
  }
  RemoteFile(const RemoteFile&) = delete;
  RemoteFile& operator=(const RemoteFile&) = delete;

  std::int64_t length() {
    Scoped_Record<IPC_File_Transfer_io::t_length, IPC_File_Transfer_io::t_length_Free> r;
    stub_.GetLength(&file_, &r.r);
    if (!r.r.ok) throw ESL_Exception("unable to get length for file %s", name_.c_str());
    return r.r.length;
  }
  void read(IPC_File_Transfer_io::t_recv_block* block) { stub_.Read(&file_, block); }
  void write(const void* data, std::size_t n) {
    IPC_File_Transfer_io::t_send_block b{};
    b.file = file_;
    b.data.len = static_cast<xrpc_uint32_t>(n);
    b.data.val = static_cast<unsigned char*>(const_cast<void*>(data));  // only encoded
    if (!stub_.Write(&b)) throw ESL_Exception("unable to upload file %s", name_.c_str());
  }
  void close() {
    if (!open_) return;
    open_ = false;
    if (!stub_.Close(&file_)) throw ESL_Exception("unable to close file %s on Velm", name_.c_str());
  }

 private:
  IPC_File_Transfer_io::IFileRW_client_stub& stub_;
  std::string name_;
  IPC_File_Transfer_io::t_file file_{};
  bool open_ = false;
  int exceptions_;
};

std::int32_t percent(std::int64_t done, std::int64_t total) {
  return static_cast<std::int32_t>(static_cast<double>(done) * 100.0 / static_cast<double>(total));
}

}  // namespace

// ---- local files --------------------------------------------------------------------------------

LocalFile::LocalFile(const std::string& path, const char* mode) {
  text_ = std::strchr(mode, 'b') == nullptr;
  std::string m = mode;
  if (text_) m += 'b';  // the conversion is ours
  f_ = std::fopen(path.c_str(), m.c_str());
  if (!f_) throw ESL_Exception("unable to open file %s", path.c_str());
}

LocalFile::~LocalFile() {
  if (f_) std::fclose(f_);
}

std::int64_t LocalFile::size() {
  if (std::fseek(f_, 0, SEEK_END) != 0) throw ESL_Exception("fseek error");
  long pos = std::ftell(f_);
  if (pos < 0 || std::fseek(f_, 0, SEEK_SET) != 0) throw ESL_Exception("fseek error");
  return pos;
}

std::size_t LocalFile::read(void* buffer, std::size_t n) {
  if (!text_) return std::fread(buffer, 1, n, f_);
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t got = 0;
  while (got < n) {
    int c = getc_unlocked(f_);
    if (c == EOF) break;
    if (c == '\r') {
      int next = getc_unlocked(f_);
      if (next == '\n') {
        c = '\n';
      } else if (next != EOF) {
        ungetc(next, f_);
      }
    }
    out[got++] = static_cast<unsigned char>(c);
  }
  return got;
}

bool LocalFile::write(const void* buffer, std::size_t n) {
  if (!text_) return std::fwrite(buffer, 1, n, f_) == n;
  const auto* in = static_cast<const unsigned char*>(buffer);
  for (std::size_t i = 0; i < n; ++i) {
    if (in[i] == '\n' && putc_unlocked('\r', f_) == EOF) return false;
    if (putc_unlocked(in[i], f_) == EOF) return false;
  }
  return true;
}

bool LocalFile::close() {
  if (!f_) return true;
  bool ok = std::fclose(f_) == 0;
  f_ = nullptr;
  return ok;
}

LocalTarget::LocalTarget(const std::string& path, bool binary) : path_(path), text_(!binary) {
  static thread_local std::mt19937 rng{std::random_device{}()};
  for (int tries = 0; tries < 8 && !f_; ++tries) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".velm-%08x", static_cast<unsigned>(rng()));
    temp_ = path + suffix;
    int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      break;
    }
    f_ = ::fdopen(fd, "wb");
    if (!f_) {
      ::close(fd);
      ::unlink(temp_.c_str());
    }
  }
  if (!f_) throw ESL_Exception("unable to open file %s", path.c_str());
}

LocalTarget::~LocalTarget() {
  if (f_) {
    std::fclose(f_);
    ::unlink(temp_.c_str());
  }
}

void LocalTarget::write(const void* buffer, std::size_t n) {
  bool ok = true;
  if (!text_) {
    ok = std::fwrite(buffer, 1, n, f_) == n;
  } else {
    const auto* in = static_cast<const unsigned char*>(buffer);
    for (std::size_t i = 0; ok && i < n; ++i) {
      if (in[i] == '\n' && putc_unlocked('\r', f_) == EOF) ok = false;
      if (ok && putc_unlocked(in[i], f_) == EOF) ok = false;
    }
  }
  if (!ok) throw ESL_Exception("Unable to write file %s", path_.c_str());
}

void LocalTarget::commit() {
  std::FILE* f = f_;
  f_ = nullptr;
  bool ok = std::fflush(f) == 0;
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(temp_.c_str(), path_.c_str()) != 0) {
    ::unlink(temp_.c_str());
    throw ESL_Exception("Unable to write file %s", path_.c_str());
  }
}

// ---- transfers ----------------------------------------------------------------------------------

void file_upload(FileMgr& fm, bool streamer, const char* local, const char* remote, std::int32_t area, bool binary,
                 FM_ProgressCallback progress, void* data) {
  LocalFile lf(local ? local : "", binary ? "rb" : "r");
  std::int64_t size = lf.size();
  RemoteFile rf(fm.rw(streamer), area, remote, false, binary);
  std::vector<unsigned char> buffer(kFilePortion);
  std::int64_t done = 0;
  bool go_on = true;
  while (done < size && go_on) {
    std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(size - done, kFilePortion));
    std::size_t got = lf.read(buffer.data(), n);
    if (got == 0) break;  // text mode shrank the file, or it shrank meanwhile
    rf.write(buffer.data(), got);
    done += static_cast<std::int64_t>(got);
    if (progress) go_on = progress(percent(done, size), data);
  }
  rf.close();
  if (!go_on) {
    t_path p = make_path(area, remote);
    if (!fm.file(streamer).Delete(&p)) throw ESL_Exception("unable to delete file %s", remote ? remote : "");
  }
  lf.close();
}

void file_download(FileMgr& fm, bool streamer, const char* remote, const char* local, std::int32_t area,
                   bool binary, FM_ProgressCallback progress, void* data) {
  const char* name = remote ? remote : "";
  LocalTarget lt(local ? local : "", binary);
  RemoteFile rf(fm.rw(streamer), area, remote, true, binary);
  std::int64_t length = rf.length();
  std::int64_t got = 0;
  bool go_on = true;
  while (got < length && go_on) {
    Scoped_Record<IPC_File_Transfer_io::t_recv_block, IPC_File_Transfer_io::t_recv_block_Free> b;
    rf.read(&b.r);
    // An empty block before the length is reached would never end: the file shrank meanwhile.
    if (!b.r.ok || b.r.data.len == 0) throw ESL_Exception("Unable to download file %s", name);
    lt.write(b.r.data.val, b.r.data.len);
    got += b.r.data.len;
    if (progress) go_on = progress(percent(got, length), data);
  }
  rf.close();
  lt.commit();
}

void file_send_whole(FileMgr& fm, const char* local, const char* remote, std::int32_t area) {
  LocalFile lf(local ? local : "", "r");
  std::int64_t size = lf.size();
  IPC_File_Transfer_io::t_write w{};
  w.path = make_path(area, remote);
  std::vector<unsigned char> buffer(static_cast<std::size_t>(size));
  std::size_t count = size ? lf.read(buffer.data(), buffer.size()) : 0;
  w.data.len = static_cast<xrpc_uint32_t>(count);
  w.data.val = count ? buffer.data() : nullptr;
  if (!fm.autoAttendant(false).WriteFile(&w))
    throw ESL_Exception("Unable to upload file %s", remote ? remote : "");
  lf.close();
}

namespace {

void write_whole(const IPC_File_Transfer_io::t_read_data& r, const char* local, bool binary) {
  LocalTarget lt(local ? local : "", binary);
  lt.write(r.data.val, r.data.len);
  lt.commit();
}

}  // namespace

void file_recv_whole(FileMgr& fm, const char* remote, const char* local, std::int32_t area) {
  t_path p = make_path(area, remote);
  Scoped_Record<IPC_File_Transfer_io::t_read_data, IPC_File_Transfer_io::t_read_data_Free> r;
  fm.autoAttendant(false).ReadFile(&p, &r.r);
  if (!r.r.ok) throw ESL_Exception("Unable to download file %s", remote ? remote : "");
  write_whole(r.r, local, false);
}

void file_recv_by_name(FileMgr& fm, const char* remote, const char* local) {
  Scoped_Record<IPC_File_Transfer_io::t_read_data, IPC_File_Transfer_io::t_read_data_Free> r;
  fm.firmware().RecvFile(remote ? remote : "", &r.r);
  if (!r.r.ok) throw ESL_Exception("Unable to download file %s", remote ? remote : "");
  write_whole(r.r, local, true);
}
