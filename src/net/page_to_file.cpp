/*
 * Fetches one address and stores the raw reply body in a file. The constructor builds the request,
 * with its transfer timeout taken from Network, the cache bypassed and redirects not followed, and
 * sends a GET or a GBK form POST. onFinished judges whether a whole HTTP answer came, writes it,
 * emits finished once and deletes the job. The destructor aborts a reply still pending, after
 * disconnecting it, so a job destroyed early reports nothing.
 */
#include "net/page_to_file.h"

#include "net/page_channel.h"
#include "net/url_encode.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

namespace net {

PageFileJob::PageFileJob(
    Network& network, const QString& filename, const QString& url, const QString& postData, QObject* parent)
    : QObject(parent)
{
    result_.filename = filename;
    result_.url = url;
    QNetworkRequest req(QUrl::fromEncoded(url.toUtf8(), QUrl::TolerantMode));
    req.setTransferTimeout(network.timeoutMs());
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = nullptr;
    if (postData.isEmpty()) {
        reply = network.manager()->get(req);
    } else {
        // Content-Length counts GBK bytes, not characters: two Chinese characters give 4.
        const QByteArray body = gbk_bytes(postData);
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        req.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        reply = network.manager()->post(req, body);
    }
    reply_ = reply;
    connect(reply, &QNetworkReply::finished, this, &PageFileJob::onFinished);
}

PageFileJob::~PageFileJob()
{
    if (reply_) {
        // Disconnecting first keeps the finished signal that abort raises from reaching this
        // half-destroyed job.
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
}

void PageFileJob::onFinished()
{
    QNetworkReply* reply = reply_;
    // Clearing reply_ first stops the destructor, run later through deleteLater, from aborting a
    // reply that has already finished.
    reply_.clear();
    reply->deleteLater();
    result_.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    const QNetworkReply::NetworkError error = reply->error();
    // An HTTP error status still brought a whole body; a broken or timed-out
    // connection did not, whatever status it began with.
    const bool httpError = (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
        || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
    // A status of 0 means no HTTP answer arrived, so nothing is written even for an HTTP-class
    // error; a 404 with a body gives ContentNotFoundError, inside the first range, and is written.
    const bool complete = result_.httpStatus > 0 && (error == QNetworkReply::NoError || httpError);
    if (!complete) {
        result_.error = reply->errorString();
    } else {
        QSaveFile file(result_.filename);
        if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.commit())
            result_.error = file.errorString();
        else
            result_.written = true;
    }
    emit finished(result_);
    // Deletion is deferred so that slots on finished can still touch the job.
    deleteLater();
}

PageFileJob* GetPageToFile(Network& network, const QString& filename, const QString& Url, const QString& PostData)
{
    return new PageFileJob(network, filename, Url, PostData);
}

}  // namespace net
