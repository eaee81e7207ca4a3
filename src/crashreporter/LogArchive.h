// Packs an agent's listed files and folders into a ZIP archive on a worker thread while the
// progress runs from 0 to 50. Entries are named "<folder name>/<file name>"; each file is read in
// 1 MiB pieces, deflated at level 9.
#pragma once

#include <QStringList>
#include <QThread>

#include <atomic>

namespace crashrep {

class QtCompressThread : public QThread {
  Q_OBJECT
public:
  QtCompressThread(const QString& archivePath, const QStringList& entries);
  ~QtCompressThread() override;

  // Asks the writer to stop before the next listed entry; the archive is then not written.
  void requestStop() { m_stop = true; }
  double fileIncrement() const { return m_fileIncrement; }
  int fileCount() const { return m_fileCount; }
  // Whether the archive was written completely (after finished()).
  bool archiveWritten() const { return m_written; }

  // Files a listed entry contributes: itself, or the plain files directly inside a folder.
  static QStringList filesOf(const QString& entry);
  static QString entryName(const QString& filePath);

signals:
  void updateProgress(int value);

protected:
  void run() override;

private:
  friend struct ZipFileSource;
  void fileArchived();

  QString m_archivePath;
  QStringList m_entries;
  double m_fileIncrement = 0;
  int m_fileCount = 0;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_written{false};
  double m_progress = 0;
  int m_archived = 0;
};

}  // namespace crashrep
