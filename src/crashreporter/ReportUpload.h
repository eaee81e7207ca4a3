// Sends a report archive to the crash-report service in one HTTP(S) POST with Basic credentials
// from the settings, moving the progress from where the archive writer left it up to 100. A
// failure is shown in a message box that tells the user how to send the file by e-mail.
#pragma once

#include <QNetworkReply>
#include <QObject>

class QFile;
class QNetworkAccessManager;

namespace crashrep {

class QtTransferThread : public QObject {
  Q_OBJECT
public:
  QtTransferThread(const QString& archiveName, const QString& archivePath, const QString& appName,
                   const QString& appId, const QString& supportEmail);
  ~QtTransferThread() override;

  // Nothing more is sent or shown (the prompt closed early).
  void cancel() { m_cancelled = true; }

  static QByteArray basicAuthorizationValue(const QByteArray& credentials);
  // The request's URL: the service address, the fixed path and the escaped query.
  static QUrl reportUrl(const QString& service, const QString& name, const QString& appId, const QString& email);
  // The error box's text.
  static QString errorText(const QString& appName, const QString& reason, const QString& email, const QString& path);

signals:
  void updateProgress(int value);
  void finished();

public slots:
  void updateProgressVal(int value) { m_lastCompression = value; }
  void transferReport();

private slots:
  void uploadProgress(qint64 sent, qint64 total);
  void transferFinished(QNetworkReply* reply);
  void transferError(QNetworkReply::NetworkError code);

private:
  void fail(const QString& reason);
  void showError(const QString& reason);

  int m_lastCompression = 0;
  int m_span = 100;
  QNetworkAccessManager* m_manager = nullptr;
  QFile* m_file = nullptr;
  QString m_archiveName;
  QString m_archivePath;
  QString m_appName;
  QString m_appId;
  QString m_supportEmail;
  QString m_errorText;
  bool m_cancelled = false;
};

}  // namespace crashrep
