// Moving files between the workstation and the system's file areas: local files in binary or
// text mode, one open remote file, portioned uploads and downloads with progress and cancel, and
// whole-file transfers. Failures are raised as ESL_Exception with the texts the exports report.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "uilib/files/FileExports.h"

class FileMgr;
namespace IPC_File_Transfer_io {
class IFileRW_client_stub;
struct t_file;
}  // namespace IPC_File_Transfer_io

// Bytes per portion of an upload.
inline constexpr std::size_t kFilePortion = 131072;

// A local file opened with "rb", "r", "wb" or "w". Text mode turns CR LF into LF when reading and
// LF into CR LF when writing. Raises "unable to open file %s" when it cannot be opened.
class LocalFile {
 public:
  LocalFile(const std::string& path, const char* mode);
  ~LocalFile();
  LocalFile(const LocalFile&) = delete;
  LocalFile& operator=(const LocalFile&) = delete;
  // The size on disk; raises "fseek error".
  std::int64_t size();
  // Up to n bytes after the text conversion; 0 at the end.
  std::size_t read(void* buffer, std::size_t n);
  // The whole buffer (converted in text mode); false on a short write.
  bool write(const void* buffer, std::size_t n);
  // False when the buffered data could not be written out.
  bool close();

 private:
  std::FILE* f_ = nullptr;
  bool text_ = false;
};

// A local file written under a temporary name beside `path` and put in place by commit(); left
// uncommitted (a failed transfer) it is removed and a file already under `path` stays as it was.
class LocalTarget {
 public:
  LocalTarget(const std::string& path, bool binary);
  ~LocalTarget();
  LocalTarget(const LocalTarget&) = delete;
  LocalTarget& operator=(const LocalTarget&) = delete;
  // Raises "Unable to write file %s" on a short write.
  void write(const void* buffer, std::size_t n);
  // Closes and renames over the final name; raises "Unable to write file %s".
  void commit();

 private:
  std::string path_;
  std::string temp_;
  std::FILE* f_ = nullptr;
  bool text_ = false;
};

// Transfers through the connection's file manager object; `streamer` picks the streamer's stubs
// instead of the file manager's.
void file_upload(FileMgr& fm, bool streamer, const char* local, const char* remote, std::int32_t area,
                 bool binary, FM_ProgressCallback progress, void* data);
void file_download(FileMgr& fm, bool streamer, const char* remote, const char* local, std::int32_t area,
                   bool binary, FM_ProgressCallback progress, void* data);
// Whole files through the file manager's auto-attendant interface: the local file read in text
// mode and written as one block; the received block written in text mode.
void file_send_whole(FileMgr& fm, const char* local, const char* remote, std::int32_t area);
void file_recv_whole(FileMgr& fm, const char* remote, const char* local, std::int32_t area);
// A whole file of the system by name, written in binary mode.
void file_recv_by_name(FileMgr& fm, const char* remote, const char* local);
