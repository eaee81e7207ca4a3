/*
 * Plays a sound by running an external command-line tool as a child process. NewSoundPlayer asks
 * the installed factory first and falls back to the tool's player. Play starts the process, and
 * its finished signal leads to Ended, which records any failure and then calls the caller's
 * handler. Stop cuts that path before it kills the process, so the handler does not run.
 */
#include "SoundPlayer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace velmsound {

class TToolSoundPlayer : public ISoundPlayer {
public:
  ~TToolSoundPlayer() override { Stop(); }

  bool Play(const QString& fileName, std::function<void()> onEnd, QString& error) override {
    // One player runs one process at a time; this also drops the handler of the playback it
    // replaces.
    Stop();
    const QString tool = SoundToolPath();
    if (tool.isEmpty()) {
      error = QStringLiteral("No sound player was found (paplay or aplay).");
      return false;
    }
    auto* p = new QProcess;
    // Only standard output is discarded; standard error stays readable for Ended.
    p->setStandardOutputFile(QProcess::nullDevice());
    FOnEnd = std::move(onEnd);
    FEndError.clear();
    QObject::connect(p, &QProcess::finished, p, [this, p] { Ended(p); });
    // An argument list, never a shell; an absolute name cannot read as an option.
    p->start(tool, {QFileInfo(fileName).absoluteFilePath()});
    // Blocks the caller for up to five seconds. The error text is taken from the process, so it is
    // built before the delete.
    if (!p->waitForStarted(5000)) {
      error = QStringLiteral("%1: %2").arg(tool, p->errorString());
      QObject::disconnect(p, nullptr, nullptr, nullptr);
      delete p;
      FOnEnd = nullptr;
      return false;
    }
    FProcess = p;
    // A player that outlives the application (a static one) stops with it, not after it.
    if (QCoreApplication* app = QCoreApplication::instance())
      QObject::connect(app, &QCoreApplication::aboutToQuit, p, [this] { Stop(); });
    return true;
  }

  void Stop() override {
    QProcess* p = FProcess;
    FProcess = nullptr;
    FOnEnd = nullptr;
    if (!p) return;
    // Disconnected before the kill, since waitForFinished would otherwise emit finished and run
    // Ended.
    QObject::disconnect(p, nullptr, nullptr, nullptr);
    if (p->state() != QProcess::NotRunning) {
      p->kill();
      p->waitForFinished(1000);
    }
    delete p;
  }

  bool IsPlaying() const override { return FProcess && FProcess->state() != QProcess::NotRunning; }
  QString EndError() const override { return FEndError; }

private:
  void Ended(QProcess* p) {
    if (p != FProcess) return;
    // The exit code means something only after a normal exit, so the status is tested first. A
    // tool that exits with 1 and prints nothing gives "... ended with code 1".
    if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0) {
      // The tool's own words, else how it ended.
      FEndError = QString::fromLocal8Bit(p->readAllStandardError()).trimmed().right(500);
      if (FEndError.isEmpty())
        FEndError = p->exitStatus() != QProcess::NormalExit ? QStringLiteral("%1 stopped unexpectedly").arg(p->program())
                                                             : QStringLiteral("%1 ended with code %2").arg(p->program()).arg(p->exitCode());
    }
    // The process goes once its signal has returned; the handler may stop or destroy this player.
    FProcess = nullptr;
    QObject::disconnect(p, nullptr, nullptr, nullptr);
    p->deleteLater();
    // Moved to a local because the handler may destroy this player; no member is touched after the
    // call.
    std::function<void()> onEnd = std::move(FOnEnd);
    FOnEnd = nullptr;
    if (onEnd) onEnd();
  }

  QProcess* FProcess = nullptr;
  std::function<void()> FOnEnd;
  QString FEndError;
};

std::function<std::unique_ptr<ISoundPlayer>()>& SoundPlayerFactory() {
  static std::function<std::unique_ptr<ISoundPlayer>()> factory;
  return factory;
}

}  // namespace velmsound

// Searched anew on each call, so nothing is remembered about which tool was found before.
QString SoundToolPath() {
  QString tool = QStandardPaths::findExecutable(QStringLiteral("paplay"));
  if (tool.isEmpty()) tool = QStandardPaths::findExecutable(QStringLiteral("aplay"));
  return tool;
}

std::unique_ptr<ISoundPlayer> NewSoundPlayer() {
  // A factory that returns null also leads to the tool's player, so the result is never null.
  if (const auto& f = velmsound::SoundPlayerFactory())
    if (auto p = f()) return p;
  return std::make_unique<velmsound::TToolSoundPlayer>();
}

void SetSoundPlayerFactory(std::function<std::unique_ptr<ISoundPlayer>()> factory) {
  velmsound::SoundPlayerFactory() = std::move(factory);
}
