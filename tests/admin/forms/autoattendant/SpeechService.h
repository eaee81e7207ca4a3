// The loopback speech service of tts_service.py (with its proxy) for the prompt tests: started on
// an address of the test's own, ended with the object.
#pragma once

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QUrl>

namespace aatest {

class SpeechService {
public:
  // The service's account is 4711 / "s3cret"; its proxy's pxuser / "pxpass".
  explicit SpeechService(const QString& address) : FAddress(address) {
    proc.setProgram(QStringLiteral("python3"));
    proc.setArguments({QStringLiteral(AA_TTS_SERVICE), address, QStringLiteral("4711"), QStringLiteral("s3cret")});
    proc.setProcessChannelMode(QProcess::SeparateChannels);
    proc.start();
    if (!proc.waitForStarted(10000)) return;
    for (int i = 0; i < 100 && (port == 0 || proxyPort == 0); ++i) {
      if (!proc.canReadLine()) proc.waitForReadyRead(200);
      const QByteArray line = proc.readLine().trimmed();
      if (line.startsWith("PORT ")) port = line.mid(5).toInt();
      if (line.startsWith("PROXY ")) proxyPort = line.mid(6).toInt();
    }
  }
  ~SpeechService() {
    proc.kill();
    proc.waitForFinished(5000);
  }
  SpeechService(const SpeechService&) = delete;
  SpeechService& operator=(const SpeechService&) = delete;

  QString address() const { return FAddress; }
  QString host() const { return QStringLiteral("%1:%2").arg(FAddress).arg(port); }
  QByteArray control(const QString& path) {
    QNetworkAccessManager nam;
    nam.setProxy(QNetworkProxy::NoProxy);
    QNetworkReply* r = nam.get(QNetworkRequest(QUrl(QStringLiteral("http://%1%2").arg(host(), path))));
    QEventLoop loop;
    QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!r->isFinished()) loop.exec();
    const QByteArray body = r->readAll();
    r->deleteLater();
    return body;
  }
  void mode(const char* m) { control(QStringLiteral("/control?mode=%1").arg(QLatin1String(m))); }
  int count(const QByteArray& path) { return int(control(QStringLiteral("/requests")).count(path)); }

  QProcess proc;
  int port = 0;
  int proxyPort = 0;  // the proxy in front of the service

private:
  QString FAddress;
};

}  // namespace aatest
