/*
 * Asks the status service whether this product may run and waits for the answer. queryAppStatus
 * sends one GET request, blocks in a local event loop until the reply or a time limit, and passes
 * the body to mayRun. Without a service address or a usable answer the result is true, so being
 * offline does not stop the program.
 */
#include "orbonline.h"

#include "iqidentity.h"
#include "orbenv.h"
#include "replybodylimit.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

// Only a well-formed refusal stops the program; anything else lets it run.
bool mayRun(const QString &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8());
    if (document.isNull() || !document.isObject())
        return true;
    const QJsonObject top = document.object();
    if (top.isEmpty())
        return true;
    // A code sent as the text "200" is not a JSON number, reads as 0 and lets the program run.
    if (top.value(QLatin1String("code")).toInt(0) != 200)
        return true;
    const QJsonValue data = top.value(QLatin1String("data"));
    if (!data.isObject() || data.toObject().isEmpty())
        return true;
    // {"code":200,"data":{"status":1}} runs and status 0 refuses; once data has any field, a
    // missing status also reads as 0 and refuses.
    return data.toObject().value(QLatin1String("status")).toInt(0) == 1;
}

} // namespace

OrbOnline::OrbOnline(OrbEnv *env, QObject *parent)
    : QObject(parent), m_env(env), m_serviceAddress(QStringLiteral(GLOSSMERE_STATUS_SERVICE_URL))
{}

bool OrbOnline::checkAppStatus()
{
    return queryAppStatus(m_env->productName(), m_env->channel());
}

QString OrbOnline::applicationId(int productIndex)
{
    if (productIndex == glossmereProductIndex)
        return QStringLiteral(GLOSSMERE_APP_ID);
    return QString();
}

bool OrbOnline::queryAppStatus(const QString &appName, int channel)
{
    if (m_serviceAddress.isEmpty())
        return true;

    // The values are percent-encoded so that none of them can add or cut query fields.
    const QString text =
        m_serviceAddress + QStringLiteral("public/getAppStatus/") +
        QStringLiteral("?appName=%1&appId=%2&appChannel=%3")
            .arg(QString::fromLatin1(QUrl::toPercentEncoding(appName)),
                 QString::fromLatin1(QUrl::toPercentEncoding(applicationId(m_env->productIndex()))),
                 QString::number(channel));
    const QUrl url(text, QUrl::TolerantMode);

    // The reply is a child of this manager, so it must not be used after the function returns.
    std::unique_ptr<QNetworkAccessManager> manager(new QNetworkAccessManager(this));
    manager->setTransferTimeout(m_transferTimeout);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    QNetworkReply *reply = manager->get(request);
    limitReplyBody(reply, maxAnswerBytes);

    bool timedOut = false;
    QEventLoop loop;
    // The transfer timeout restarts whenever data arrives, so a slow trickle could go on for long;
    // this timer limits the whole wait.
    QTimer bound;
    bound.setSingleShot(true);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(&bound, &QTimer::timeout, &loop, [&] {
        // Set before abort(), which makes the reply emit finished and quit the loop as a normal
        // end would.
        timedOut = true;
        reply->abort();
        loop.quit();
    });
    bound.start(m_overallTimeout);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    bound.stop();

    // Past the bound, or a body longer than any answer: no answer, as from a silent service.
    if (timedOut || isReplyBodyTooLarge(reply)) {
        reply->deleteLater();
        return true;
    }
    const QString body = QString::fromUtf8(reply->readAll());
    reply->deleteLater();
    return mayRun(body);
}
