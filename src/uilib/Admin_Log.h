// The administration log: the server applications' debug messages, one ".zlog" file per
// application in a per-user folder, rotated when a file grows beyond its limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "esl/ESL_Debug.h"

ESL_DEFINE_DEBUG_GROUP(DbgSrv);

inline constexpr std::uint64_t ADMIN_LOG_SIZE_LIMIT = 20971520;

class Admin_Log_File {
 public:
  explicit Admin_Log_File(std::string path, std::uint64_t size_limit = ADMIN_LOG_SIZE_LIMIT);
  ~Admin_Log_File();
  Admin_Log_File(const Admin_Log_File&) = delete;
  Admin_Log_File& operator=(const Admin_Log_File&) = delete;

  // Writes one message (the text carries its own line end). The file's first message opens it
  // and is preceded by the start line; an id that does not follow the last one is noted.
  // Throws ESL_Exception "Cannot create file %s".
  void write(std::uint32_t id, std::uint32_t seconds, std::uint32_t micros, std::int32_t level,
             const char* text, bool first);

  const std::string& path() const { return path_; }
  std::uint32_t last_id() const { return last_id_; }

  // The clock that names rotated files (tests fix it); null: the system's.
  static void set_rotation_clock(std::time_t (*now)());

 private:
  void open();
  void rotate();

  std::string path_;
  std::FILE* stream_ = nullptr;
  std::uint64_t size_limit_;
  std::uint32_t last_id_ = 0;
  bool started_ = false;  // the start line is written
};

// Decodes debug datagrams and writes each into its application's file.
class Admin_Log_Dispatcher {
 public:
  static constexpr std::size_t datagram_size = 1500;
  static constexpr std::size_t text_end = 1223;
  static constexpr std::size_t header_size = 24;
  static constexpr std::int32_t app_total = 72;

  // folder ends with '/'.
  explicit Admin_Log_Dispatcher(std::string folder);
  ~Admin_Log_Dispatcher();

  // One datagram of `length` bytes in a buffer of at least datagram_size bytes (the buffer is
  // changed). False when the datagram was dropped or could not be written.
  bool dispatch(char* buffer, std::size_t length);

  const std::string& folder() const { return folder_; }
  // The application's file, null before its first message.
  const Admin_Log_File* file(std::int32_t app) const;

 private:
  std::string folder_;
  std::unique_ptr<Admin_Log_File> files_[app_total];
};

// The folder for the logs of one system: an absolute folder as given; a relative or empty one
// under the user's state folder ($XDG_STATE_HOME, else ~/.local/state) in "Vedavo/VelmAdmin",
// empty meaning "Logs/<system address>/". Made (0700) when missing; the result ends with '/';
// empty when it cannot be made.
std::string admin_log_folder(const char* given, std::uint32_t system_address);
