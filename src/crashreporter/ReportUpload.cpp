#include "ReportUpload.h"

#include "Settings.h"
#include "qtvcl/DialogRunner.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace crashrep {

QtTransferThread::QtTransferThread(const QString& archiveName, const QString& archivePath, const QString& appName,
                                   const QString& appId, const QString& supportEmail)
    : m_archiveName(archiveName), m_archivePath(archivePath), m_appName(appName), m_appId(appId),
      m_supportEmail(supportEmail) {}

QtTransferThread::~QtTransferThread() {
  // A reply still running is aborted; the manager goes with this object.
  delete m_manager;
  delete m_file;
}

QByteArray QtTransferThread::basicAuthorizationValue(const QByteArray& credentials) {
  return QByteArrayLiteral("Basic ") + credentials;
}

QUrl QtTransferThread::reportUrl(const QString& service, const QString& name, const QString& appId, const QString& email) {
  QUrl url(service.trimmed());
  url.setPath(QStringLiteral("/crash_report/report.php"));
  // Every value is percent-escaped, so no value can add a parameter or change another one.
  const QByteArray query = "name=" + QUrl::toPercentEncoding(name) + "&appId=" + QUrl::toPercentEncoding(appId) +
                           "&emailSupport=" + QUrl::toPercentEncoding(email);
  url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
  return url;
}

QString QtTransferThread::errorText(const QString& appName, const QString& reason, const QString& email,
                                    const QString& path) {
  return tr("%1 was unable to send the submitted error logs due to a network error - %2.")
             .arg(appName, reason) +
         QStringLiteral("\n\n") +
         tr("To manually submit the logs please email the following file to \"%3\". Thank you for your cooperation.")
             .replace(QLatin1String("%3"), email) +
         QStringLiteral("\n\n") + tr("Filename: %4").replace(QLatin1String("%4"), path);
}

void QtTransferThread::transferReport() {
  if (m_cancelled) return;
  m_span = 100 - m_lastCompression;
  delete m_file;
  m_file = new QFile(m_archivePath);
  if (!m_file->open(QIODevice::ReadOnly)) {
    fail(m_file->errorString());
    return;
  }
  const QUrl url = reportUrl(serviceUrl(), m_archiveName, m_appId, m_supportEmail);
  if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) ||
      url.host().isEmpty()) {
    fail(tr("the crash-report service address is not valid"));
    return;
  }
  delete m_manager;
  m_manager = new QNetworkAccessManager();
  CR_CONNECT(m_manager, &QNetworkAccessManager::finished, this, &QtTransferThread::transferFinished);
  QNetworkRequest request(url);
  const QByteArray credentials = (uploadUser() + QLatin1Char(':') + uploadPassword()).toLocal8Bit();
  request.setRawHeader("Authorization", basicAuthorizationValue(credentials.toBase64()));
  // Without a type the toolkit labels the body as form data itself.
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
  QNetworkReply* reply = m_manager->post(request, m_file);
  CR_CONNECT(reply, &QNetworkReply::uploadProgress, this, &QtTransferThread::uploadProgress);
  CR_CONNECT(reply, &QNetworkReply::errorOccurred, this, &QtTransferThread::transferError);
}

void QtTransferThread::uploadProgress(qint64 sent, qint64 total) {
  if (total <= 0) return;  // size not known yet: the bar stays where it is
  emit updateProgress(int(m_span + double(m_span) * double(sent) / double(total) + 0.5));
}

void QtTransferThread::transferError(QNetworkReply::NetworkError) {
  if (auto* reply = qobject_cast<QNetworkReply*>(sender())) m_errorText = reply->errorString();
}

void QtTransferThread::transferFinished(QNetworkReply* reply) {
  // The box is shown once the reply is done, so the prompt cannot close (and free this object)
  // while the box is open.
  if (reply->error() != QNetworkReply::NoError)
    showError(m_errorText.isEmpty() ? reply->errorString() : m_errorText);
  reply->deleteLater();
  emit updateProgress(100);
  emit finished();
}

void QtTransferThread::showError(const QString& reason) {
  qtvcl::DialogRunner::MessageBox(nullptr, QMessageBox::Warning, m_appName,
                                  errorText(m_appName, reason, m_supportEmail, m_archivePath), QMessageBox::Ok,
                                  QMessageBox::Ok);
}

void QtTransferThread::fail(const QString& reason) {
  // Nothing is sent; the user learns why and where the archive is, and the prompt closes.
  QTimer::singleShot(0, this, [this, reason] {
    showError(reason);
    emit updateProgress(100);
    emit finished();
  });
}

}  // namespace crashrep
