#include "common/FileVersionInfo.h"

#include <elf.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cstring>
#include <vector>

#include "common/Tools.h"
#include "common/VelmVersionNote.h"

namespace {

const char* const kItemKeys[] = {
    "ProductVersion", "LegalCopyright",       "FileVersion", "Internal Version",
    "Build Date",     "Build Host",           "CDR Version", "Min Report Version",
    "Min Software Version", "Device Plugin Interface", "Min DP Interface",
};

constexpr qint64 kMaxSections = 65535;
constexpr qint64 kMaxNoteSection = 64 * 1024;

bool read_at(QFile& f, qint64 offset, void* out, qint64 size) {
  if (offset < 0 || size < 0 || offset > f.size() || size > f.size() - offset) return false;
  return f.seek(offset) && f.read(static_cast<char*>(out), size) == size;
}

std::uint32_t align4(std::uint32_t n) { return (n + 3u) & ~3u; }

// Key and value texts of the file's version note; empty when it has none or is no ELF file of
// this machine's kind. Every offset and size is checked against the file.
QHash<QString, QString> read_version_note(const QString& fileName) {
  QHash<QString, QString> items;
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) return items;

  Elf64_Ehdr eh{};
  if (!read_at(f, 0, &eh, sizeof eh)) return items;
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_ident[EI_DATA] != ELFDATA2LSB || eh.e_shentsize != sizeof(Elf64_Shdr) ||
      eh.e_shnum == 0 || eh.e_shnum > kMaxSections || eh.e_shstrndx >= eh.e_shnum)
    return items;

  std::vector<Elf64_Shdr> sections(eh.e_shnum);
  if (!read_at(f, qint64(eh.e_shoff), sections.data(), qint64(sections.size() * sizeof(Elf64_Shdr))))
    return items;
  const Elf64_Shdr& names = sections[eh.e_shstrndx];
  if (names.sh_size > quint64(f.size())) return items;
  std::vector<char> strtab(names.sh_size + 1, 0);
  if (!read_at(f, qint64(names.sh_offset), strtab.data(), qint64(names.sh_size))) return items;

  for (const Elf64_Shdr& s : sections) {
    if (s.sh_type != SHT_NOTE || s.sh_name >= names.sh_size) continue;
    if (std::strcmp(strtab.data() + s.sh_name, VELM_VERSION_NOTE_SECTION) != 0) continue;
    if (s.sh_size > quint64(kMaxNoteSection)) return items;
    std::vector<char> data(s.sh_size);
    if (!read_at(f, qint64(s.sh_offset), data.data(), qint64(data.size()))) return items;

    std::size_t at = 0;
    while (at + 12 <= data.size()) {
      std::uint32_t namesz, descsz, type;
      std::memcpy(&namesz, &data[at], 4);
      std::memcpy(&descsz, &data[at + 4], 4);
      std::memcpy(&type, &data[at + 8], 4);
      const std::size_t name_at = at + 12;
      if (align4(namesz) > data.size() - name_at) break;
      const std::size_t desc_at = name_at + align4(namesz);
      if (align4(descsz) > data.size() - desc_at) break;
      const bool ours = type == VELM_VERSION_NOTE_TYPE &&
                        namesz == sizeof(VELM_VERSION_NOTE_NAME) &&
                        std::memcmp(&data[name_at], VELM_VERSION_NOTE_NAME, namesz) == 0;
      if (ours) {
        // Zero-terminated key and value texts; a text without its terminator ends the list.
        const char* p = &data[desc_at];
        const char* end = p + descsz;
        while (p < end) {
          const char* key_end = static_cast<const char*>(std::memchr(p, 0, std::size_t(end - p)));
          if (!key_end || key_end + 1 >= end) break;
          const char* value = key_end + 1;
          const char* value_end =
              static_cast<const char*>(std::memchr(value, 0, std::size_t(end - value)));
          if (!value_end) break;
          if (key_end != p)
            items.insert(QString::fromUtf8(p, key_end - p), QString::fromUtf8(value, value_end - value));
          p = value_end + 1;
        }
        return items;
      }
      at = desc_at + align4(descsz);
    }
  }
  return items;
}

QString running_program() {
  if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
  return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

// major.minor.release.build as the two words of the fixed block (16 bits a part).
void pack_version(QString text, std::uint32_t& ms, std::uint32_t& ls) {
  std::uint32_t part[4];
  for (std::uint32_t& p : part) {
    const int n = GetNextVerPart(text);
    p = n < 0 ? 0u : std::min<std::uint32_t>(std::uint32_t(n), 0xFFFFu);
  }
  ms = part[0] << 16 | part[1];
  ls = part[2] << 16 | part[3];
}

}  // namespace

QString FileHeaderItemKey(TFileHeaderItem item) {
  const int i = int(item);
  if (i < 0 || i >= int(std::size(kItemKeys))) return QString();
  return QString::fromLatin1(kItemKeys[i]);
}

QString GetFileVersionItem(const QString& fileName, const QString& itemKey) {
  const QHash<QString, QString> items = read_version_note(fileName);
  auto it = items.constFind(itemKey);
  return it == items.constEnd() ? QStringLiteral("N/A") : it.value();
}

QString FileVersionItem(const QString& fileName, TFileHeaderItem item) {
  return GetFileVersionItem(fileName, FileHeaderItemKey(item));
}

QString AppVersionItem(TFileHeaderItem item) { return FileVersionItem(running_program(), item); }

QString GetProductVersion2() { return AppVersionItem(fviProductVersion); }

QString GetProductVersion2(const QString& fileName) {
  return FileVersionItem(fileName, fviProductVersion);
}

QString GetFileVersion(const QString& fileName) { return FileVersionItem(fileName, fvIFileVersion); }

TFixedFileInfo GetFixedFileInfo(const QString& fileName) {
  TFixedFileInfo info;
  const QHash<QString, QString> items = read_version_note(fileName);
  if (items.isEmpty()) return info;
  pack_version(items.value(QStringLiteral("FileVersion")), info.dwFileVersionMS, info.dwFileVersionLS);
  pack_version(items.value(QStringLiteral("ProductVersion")), info.dwProductVersionMS,
               info.dwProductVersionLS);
  return info;
}
