/*
 * Watches a reply's headers and incoming data, aborts it once it passes the limit, and marks it
 * with a dynamic property so that its finished handler can tell this abort from other errors.
 */
#include "replybodylimit.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QVariant>

namespace {

const char tooLargeProperty[] = "replyBodyTooLarge";

void abortWhenOver(QNetworkReply *reply, qint64 maxBytes)
{
    if (!reply->isRunning() || reply->property(tooLargeProperty).toBool())
        return;
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    const bool overAnnounced = announced.isValid() && announced.toLongLong() > maxBytes;
    if (overAnnounced || reply->bytesAvailable() > maxBytes) {
        // Marked before abort(), because abort() emits finished() before it returns and a handler
        // may ask isReplyBodyTooLarge there.
        reply->setProperty(tooLargeProperty, true);
        reply->abort();
    }
}

} // namespace

void limitReplyBody(QNetworkReply *reply, qint64 maxBytes)
{
    if (!reply)
        return;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply,
                     [reply, maxBytes] { abortWhenOver(reply, maxBytes); });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, maxBytes] { abortWhenOver(reply, maxBytes); });
    // Covers a reply whose headers or data arrived before the connections were made.
    abortWhenOver(reply, maxBytes);
}

bool isReplyBodyTooLarge(const QNetworkReply *reply)
{
    return reply && reply->property(tooLargeProperty).toBool();
}
