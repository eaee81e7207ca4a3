#include "LogArchive.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <ctime>
#include <vector>

namespace crashrep {

namespace {
constexpr zip_uint64_t kPiece = 1 << 20;

// Entries carry no date of their own: the format's zero time, 1980-01-01 00:00.
time_t undatedTime() {
  std::tm tm{};
  tm.tm_year = 80;
  tm.tm_mday = 1;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}
}  // namespace

// One archived file, read when the archive is written.
struct ZipFileSource {
  QtCompressThread* owner;
  QByteArray path;
  int fd = -1;
  zip_error_t error;

  static zip_int64_t callback(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* self = static_cast<ZipFileSource*>(user);
    switch (cmd) {
      case ZIP_SOURCE_OPEN:
        // A file that cannot be opened gives an empty entry.
        self->fd = ::open(self->path.constData(), O_RDONLY | O_CLOEXEC);
        return 0;
      case ZIP_SOURCE_READ: {
        if (self->fd < 0) return 0;
        for (;;) {
          const ssize_t n = ::read(self->fd, data, std::size_t(std::min(len, kPiece)));
          if (n < 0 && errno == EINTR) continue;
          return n < 0 ? 0 : n;  // a failed read ends the entry
        }
      }
      case ZIP_SOURCE_CLOSE:
        if (self->fd >= 0) ::close(self->fd);
        self->fd = -1;
        self->owner->fileArchived();
        return 0;
      case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->mtime = undatedTime();
        st->valid |= ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR: return zip_error_to_data(&self->error, data, len);
      case ZIP_SOURCE_FREE:
        if (self->fd >= 0) ::close(self->fd);
        zip_error_fini(&self->error);
        delete self;
        return 0;
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
      default: zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
  }
};

QStringList QtCompressThread::filesOf(const QString& entry) {
  const QFileInfo fi(entry);
  if (fi.isDir()) {
    QStringList out;
    const QDir dir(entry);
    for (const QString& name : dir.entryList(QDir::Files, QDir::Unsorted)) out << dir.filePath(name);
    return out;
  }
  if (fi.isFile()) return {entry};
  return {};
}

QString QtCompressThread::entryName(const QString& filePath) {
  const QFileInfo fi(filePath);
  // Never an absolute or parent-relative name: a file in the root folder is named by itself.
  const QString folder = QFileInfo(fi.absolutePath()).fileName();
  return folder.isEmpty() || folder == QLatin1String("..") ? fi.fileName() : folder + QLatin1Char('/') + fi.fileName();
}

QtCompressThread::QtCompressThread(const QString& archivePath, const QStringList& entries)
    : m_archivePath(archivePath), m_entries(entries) {
  for (const QString& e : entries) m_fileCount += int(filesOf(e).size());
  m_fileIncrement = m_fileCount > 0 ? 50.0 / m_fileCount : 0.0;
}

QtCompressThread::~QtCompressThread() {
  m_stop = true;
  quit();
  wait();
}

void QtCompressThread::fileArchived() {
  ++m_archived;
  m_progress += m_fileIncrement;
  emit updateProgress(int(m_progress + 0.5));
}

void QtCompressThread::run() {
  m_progress = 0;
  m_archived = 0;
  m_written = false;
  const QByteArray path = QFile::encodeName(m_archivePath);
  // Each listed entry is closed into the archive before the next one starts, so that a stop
  // request leaves an archive of what was written until then.
  QFile::remove(m_archivePath);
  QSet<QString> names;
  int added = 0;
  bool broken = false;
  for (const QString& entry : m_entries) {
    if (m_stop) break;
    const QStringList files = filesOf(entry);
    int err = 0;
    zip_t* za = broken ? nullptr : ::zip_open(path.constData(), ZIP_CREATE, &err);
    if (!za) {  // nothing can be written; the progress still runs
      broken = true;
      for (int i = 0; i < files.size(); ++i) fileArchived();
      continue;
    }
    int addedHere = 0;
    for (const QString& file : files) {
      auto* src = new ZipFileSource{this, QFile::encodeName(file), -1, {}};
      zip_error_init(&src->error);
      zip_source_t* zs = ::zip_source_function(za, &ZipFileSource::callback, src);
      if (!zs) {
        zip_error_fini(&src->error);
        delete src;
        continue;
      }
      QString name = entryName(file);
      for (int n = 2; names.contains(name); ++n) name = entryName(file) + QStringLiteral(".%1").arg(n);
      names.insert(name);
      const zip_int64_t idx = ::zip_file_add(za, name.toUtf8().constData(), zs, ZIP_FL_ENC_UTF_8);
      if (idx < 0) {
        ::zip_source_free(zs);
        continue;
      }
      ::zip_set_file_compression(za, zip_uint64_t(idx), ZIP_CM_DEFLATE, 9);
      ::zip_file_set_external_attributes(za, zip_uint64_t(idx), 0, ZIP_OPSYS_DOS, 0);  // no attributes
      ++addedHere;
    }
    if (addedHere == 0) {
      ::zip_discard(za);
    } else if (::zip_close(za) == 0) {
      added += addedHere;
    } else {
      ::zip_discard(za);
      broken = true;
    }
  }
  if (broken) {
    // An archive that cannot be written still runs the progress, unless the user stopped it.
    if (!m_stop)
      while (m_archived < m_fileCount) fileArchived();
    return;
  }
  if (added == 0) {
    // libzip writes no file for an empty archive: write the bare end record.
    QFile f(m_archivePath);
    static const char eocd[22] = {'P', 'K', 5, 6};
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(eocd, sizeof eocd) == sizeof eocd) m_written = true;
  } else {
    m_written = true;
  }
  // The archive holds logs and process memory: for the user only.
  if (m_written) QFile::setPermissions(m_archivePath, QFile::ReadOwner | QFile::WriteOwner);
}

}  // namespace crashrep
