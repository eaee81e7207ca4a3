/*
 * Passes custom blocks to an external program as custom-0.cfg, custom-1.cfg and so on, then reads
 * the results back under the same names and merges them in that order. The program's reports are
 * gathered whether it succeeded or not. A folder or input file that cannot be made throws, while a
 * program that is absent, fails or runs too long gives false and an empty result.
 */
#include "PolycomConvert.h"

#include <dlfcn.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <stdexcept>

#include "PolycomXml.h"

QString PolycomPluginFolder() {
  Dl_info info{};
  // Asks the loader which file holds this very function, which is the plug-in and not the host
  // program.
  if (!dladdr(reinterpret_cast<void*>(&PolycomPluginFolder), &info) || !info.dli_fname) return QString();
  return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalPath();
}

namespace polycom_convert {
QString ReadText(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QString();
  // Reads one byte past the limit, so an oversized text stays recognisably too long instead of
  // being cut to a length that passes. A file that cannot be opened reads as empty.
  return QString::fromUtf8(f.read(static_cast<qint64>(TPolycomXml::kMaxTextBytes) + 1));
}
}  // namespace polycom_convert

bool ConvertCustomConfig(const QStringList& customs, QString& converted, QString& report, const QString& toolFolder,
                         int timeoutMs) {
  converted.clear();
  report.clear();
  const QString folder = toolFolder.isEmpty() ? PolycomPluginFolder() : toolFolder;
  const QString tool = QDir(folder).filePath(QString::fromLatin1(kPolycomConverterName));
  QTemporaryDir work(QDir(QDir::tempPath()).filePath(QStringLiteral("velm-polycom-XXXXXX")));
  if (!work.isValid()) throw std::runtime_error("Cannot create the conversion folder");
  QFile::setPermissions(work.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QDir dir(work.path());
  for (int i = 0; i < customs.size(); ++i) {
    QFile f(dir.filePath(QStringLiteral("custom-%1.cfg").arg(i)));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(customs[i].toUtf8()) < 0)
      throw std::runtime_error("Cannot write " + f.fileName().toStdString());
  }
  const QStringList reports{QStringLiteral("warnings.report"), QStringLiteral("changed.report"),
                            QStringLiteral("nondefault.report"), QStringLiteral("removed.report")};
  // Stays -1 unless the program ends normally, so a crash or a timeout cannot pass for success.
  int exitCode = -1;
  if (QFileInfo(tool).isExecutable()) {
    QProcess p;
    p.setProgram(tool);
    p.setArguments({QStringLiteral("--target"), work.path(), QStringLiteral("--warning"), dir.filePath(reports[0]),
                    QStringLiteral("--changed"), dir.filePath(reports[1]), QStringLiteral("--nondefault"),
                    dir.filePath(reports[2]), QStringLiteral("--removed"), dir.filePath(reports[3])});
    p.setWorkingDirectory(work.path());
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start();
    if (p.waitForStarted(timeoutMs)) {
      p.write("y \r\ny\r\n");
      // Closing the input after the two answers gives any further prompt an end of file instead of
      // a wait.
      p.closeWriteChannel();
      // Starting and finishing each get the full limit: with 30000 ms the call can take about 60
      // seconds, plus up to 5 after a kill.
      if (p.waitForFinished(timeoutMs)) {
        if (p.exitStatus() == QProcess::NormalExit) exitCode = p.exitCode();
      } else {
        p.kill();
        p.waitForFinished(5000);
      }
    }
  }
  if (exitCode == 0) {
    TPolycomXml doc;
    for (int i = 0; i < customs.size(); ++i) {
      const QString text = polycom_convert::ReadText(dir.filePath(QStringLiteral("custom-%1.cfg").arg(i)));
      if (i == 0)
        doc.SetBody(text);
      else
        doc.MergeBody(text);
    }
    converted = doc.IsXmlValid() ? doc.Body() : QString();
    // A result with no usable content becomes the empty block, and the call still returns true.
    if (converted.isEmpty() || doc.Root().isEmpty() || doc.Attributes().isEmpty()) converted = PolycomEmptyCustomBlock(QStringLiteral("polycomConfig"));
  }
  QStringList parts;
  for (const QString& r : reports) parts << polycom_convert::ReadText(dir.filePath(r));
  // A missing report counts as an empty text, so with no reports at all the result is three line
  // breaks rather than an empty string.
  report = parts.join(QStringLiteral("\r\n"));
  return exitCode == 0;
}
