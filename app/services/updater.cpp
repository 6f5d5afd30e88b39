/*
 * Runs an update check from request to offer. checkForUpdates sends the request, and onReply
 * either follows a redirection with another request, ends the check without an update, hands the
 * raw body to a custom receiver, or reads the matching feed entry into the fields.
 * setUpdateAvailable then stores the outcome and shows the message boxes, from which a download, a
 * browser page or the end of the application may follow. checkingFinished is emitted when the
 * check ends, after any box has closed, but not for a redirection that is followed.
 */
#include "updater.h"

#include "downloader.h"
#include "replybodylimit.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringList>

#include <climits>
#include <cmath>

namespace {

// Text that is not wholly a number counts as 0, as does an empty part or one beyond the int range:
// "3-beta" gives 0, not 3.
int versionPart(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

// A JSON string, or empty for anything else.
QString stringMember(const QJsonObject &entry, const char *name)
{
    const QJsonValue value = entry.value(QLatin1String(name));
    return value.isString() ? value.toString() : QString();
}

// An integral JSON number, or 0 for anything else.
int channelOf(const QJsonObject &entry)
{
    const QJsonValue value = entry.value(QLatin1String("channel"));
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // The range is tested before the cast, since converting an out-of-range double to int is
    // undefined. A channel of 1.5 becomes 0, which is also the default channel, so such an entry
    // matches an Updater left on channel 0.
    if (number != std::floor(number) || number < double(INT_MIN) || number > double(INT_MAX))
        return 0;
    return int(number);
}

// A version as shown in a message box: at most 64 characters, a longer one cut with an ellipsis.
QString elidedVersion(const QString &version)
{
    constexpr int shown = 64;
    if (version.size() <= shown)
        return version;
    // 63 characters plus the ellipsis make up the 64.
    return version.left(shown - 1) + QChar(0x2026);
}

} // namespace

// Name, version and user agent are copied from the application object's settings here, so those
// must be set before the Updater is made; later changes need the setters.
Updater::Updater()
    : m_userAgent(QStringLiteral("%1/%2").arg(QCoreApplication::applicationName(),
                                              QCoreApplication::applicationVersion())),
      m_platformKey(QStringLiteral("windows")), m_moduleName(QCoreApplication::applicationName()),
      m_moduleVersion(QCoreApplication::applicationVersion()), m_downloader(new Downloader()),
      m_manager(new QNetworkAccessManager()), m_quit([] { QCoreApplication::quit(); })
{
    m_downloader->setUserAgentString(m_userAgent);
    connect(m_manager, &QNetworkAccessManager::finished, this, &Updater::onReply);
    connect(m_downloader, &Downloader::downloadFinished, this, &Updater::downloadFinished);
}

Updater::~Updater()
{
    delete m_downloader;
    delete m_manager;
}

// "2.10" against "2.9" is newer, as 10 > 9 is compared as numbers. "1.2.0" against "1.2" is newer
// through its extra part, and the reverse is not. An empty latest version splits into one empty
// part that counts 0, so it is not newer than "1.0".
bool Updater::isNewer(const QString &latest, const QString &installed)
{
    const QStringList a = latest.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    const QStringList b = installed.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    const int common = std::min(a.size(), b.size());
    for (int i = 0; i < common; ++i) {
        const int x = versionPart(a[i]);
        const int y = versionPart(b[i]);
        if (x != y)
            return x > y;
    }
    return a.size() > b.size();
}

bool Updater::useCustomInstallProcedures() const
{
    return m_downloader->useCustomInstallProcedures();
}

void Updater::setQuitFunction(std::function<void()> quit)
{
    // Copied first and moved second, so that both this object and the Downloader hold the
    // function.
    m_quit = quit;
    m_downloader->setQuitFunction(std::move(quit));
}

void Updater::checkForUpdates()
{
    // Reset here and not in sendRequest, which also runs for each redirection and would otherwise
    // never let the count reach its limit.
    m_redirects = 0;
    sendRequest();
}

void Updater::sendRequest()
{
    QNetworkRequest request(QUrl(m_url, QUrl::TolerantMode));
    // Redirections are followed in onReply, one checked hop at a time.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!m_userAgent.isEmpty())
        request.setRawHeader("User-Agent", m_userAgent.toUtf8());
    limitReplyBody(m_manager->get(request), maxFeedBytes);
}

void Updater::setUrl(const QString &url)
{
    m_url = url;
}

void Updater::setModuleName(const QString &name)
{
    m_moduleName = name;
}

void Updater::setNotifyOnUpdate(bool notify)
{
    m_notifyOnUpdate = notify;
}

void Updater::setNotifyOnFinish(bool notify)
{
    m_notifyOnFinish = notify;
}

void Updater::setUserAgentString(const QString &agent)
{
    // The Downloader keeps its own user agent, so both are set to stay the same.
    m_userAgent = agent;
    m_downloader->setUserAgentString(agent);
}

void Updater::setModuleVersion(const QString &version)
{
    m_moduleVersion = version;
}

void Updater::setDownloaderEnabled(bool enabled)
{
    m_downloaderEnabled = enabled;
}

void Updater::setPlatformKey(const QString &platformKey)
{
    m_platformKey = platformKey;
}

void Updater::setUseCustomAppcast(bool customAppcast)
{
    m_customAppcast = customAppcast;
}

void Updater::setUseCustomInstallProcedures(bool custom)
{
    m_downloader->setUseCustomInstallProcedures(custom);
}

void Updater::setMandatoryUpdate(bool mandatory_update)
{
    // The caller's choice is stored twice because a feed entry may override the first value;
    // onReply restores it from the second at the start of each reply.
    m_mandatoryUpdate = mandatory_update;
    m_callerMandatoryUpdate = mandatory_update;
}

void Updater::setDownloadDir(const QString &downloadDir)
{
    m_downloader->setDownloadDir(downloadDir);
}

void Updater::setChannel(int channel)
{
    m_channel = channel;
}

void Updater::onReply(QNetworkReply *reply)
{
    // The reply is still emitting its signal, so it can't be deleted directly; it stays readable
    // for the rest of this slot.
    reply->deleteLater();

    // Every completed check starts from no update: nothing of an earlier feed is offered again.
    m_openUrl.clear();
    m_changelog.clear();
    m_downloadUrl.clear();
    m_latestVersion.clear();
    m_mandatoryUpdate = m_callerMandatoryUpdate;
    m_updateAvailable = false;

    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (!target.isEmpty()) {
        const QUrl current = reply->url();
        const QUrl next = current.resolved(target);
        const bool http = next.scheme() == QLatin1String("http") || next.scheme() == QLatin1String("https");
        const bool downgrade =
            current.scheme() == QLatin1String("https") && next.scheme() != QLatin1String("https");
        // Counted before the comparison: the fifth redirection is still followed and the sixth
        // ends the check.
        if (++m_redirects <= maxRedirects && http && !downgrade) {
            // The new address replaces the old one for good: the next check starts at the target,
            // and the signals carry it.
            m_url = next.toString();
            sendRequest();
            return;
        }
        // A loop, a downgrade to plain HTTP or another scheme ends the check.
        setUpdateAvailable(false);
        emit checkingFinished(m_url);
        return;
    }

    // A body over maxFeedBytes also ends here, since the abort leaves the reply with an error.
    if (reply->error() != QNetworkReply::NoError) {
        setUpdateAvailable(false);
        emit checkingFinished(m_url);
        return;
    }

    const QByteArray body = reply->readAll();
    // The receiver interprets the body itself: nothing is parsed, no box is shown and
    // updateAvailable() stays false. appcastDownloaded comes before checkingFinished.
    if (m_customAppcast) {
        emit appcastDownloaded(m_url, body);
        emit checkingFinished(m_url);
        return;
    }

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || document.isNull()) {
        setUpdateAvailable(false);
        emit checkingFinished(m_url);
        return;
    }
    readFeed(document);
    // An entry with nowhere to get the release from offers nothing.
    const bool reachable = !m_openUrl.isEmpty() || !m_downloadUrl.isEmpty();
    // Without a matching entry the addresses are still empty from the reset above, so reachable is
    // false and nothing is offered.
    setUpdateAvailable(reachable && isNewer(m_latestVersion, m_moduleVersion));
    emit checkingFinished(m_url);
}

// A document that is no object, a missing platform key or a value that is no array yields an empty
// list and leaves the fields untouched. The first match wins, even if a later entry has a higher
// version.
void Updater::readFeed(const QJsonDocument &document)
{
    const QJsonArray entries = document.object().value(m_platformKey).toArray();
    for (const QJsonValue &value : entries) {
        if (!value.isObject())
            continue;
        const QJsonObject entry = value.toObject();
        if (stringMember(entry, "module-name") != m_moduleName || channelOf(entry) != m_channel)
            continue;
        m_openUrl = stringMember(entry, "open-url");
        m_changelog = stringMember(entry, "changelog");
        m_downloadUrl = stringMember(entry, "download-url");
        m_latestVersion = stringMember(entry, "latest-version");
        // An entry without this member keeps the caller's choice; one with a value that is no
        // boolean sets it to false.
        if (entry.contains(QLatin1String("mandatory-update")))
            m_mandatoryUpdate = entry.value(QLatin1String("mandatory-update")).toBool(false);
        return;
    }
}

// The address comes from the feed, so only http and https addresses with a host reach the
// desktop's handler. "example.com/x" is refused too: without a scheme it parses as a mere path.
bool Updater::openInBrowser(const QString &address)
{
    const QUrl url(address, QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        qWarning("Updater: not opening an address that is no web page: %s", qPrintable(address));
        return false;
    }
    return QDesktopServices::openUrl(url);
}

// Besides storing the result, this runs the dialogs and blocks until they are closed. With both
// notify flags off an available update is recorded silently, and even a mandatory one does not
// quit.
void Updater::setUpdateAvailable(bool available)
{
    m_updateAvailable = available;

    QMessageBox box;
    box.setTextFormat(Qt::RichText);
    box.setIcon(QMessageBox::Information);

    if (available && (m_notifyOnUpdate || m_notifyOnFinish)) {
        // The feed's values are text, not markup.
        box.setText(QStringLiteral("<h3>") +
                    tr("Version %1 of %2 has been released!")
                        .arg(elidedVersion(m_latestVersion).toHtmlEscaped(), m_moduleName.toHtmlEscaped()) +
                    QStringLiteral("</h3>"));
        box.setInformativeText(m_mandatoryUpdate
                                   ? tr("Would you like to download the update now? This is a "
                                        "mandatory update, exiting now will close the application.")
                                   : tr("Would you like to download the update now?"));
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        // Any result but Yes, closing the box included, counts as declining and ends the
        // application if the update is mandatory.
        if (box.exec() == QMessageBox::Yes) {
            // A web page takes precedence over a direct download, even with the downloader
            // enabled.
            if (!m_openUrl.isEmpty()) {
                openInBrowser(m_openUrl);
            } else if (m_downloaderEnabled) {
                m_downloader->setUrlId(m_url);
                // The last part of the address's path: a query may hold slashes of its own.
                const QString path = m_downloadUrl.section(QRegularExpression(QStringLiteral("[?#]")), 0, 0);
                m_downloader->setFileName(path.section(QLatin1Char('/'), -1));
                m_downloader->setMandatoryUpdate(m_mandatoryUpdate);
                m_downloader->startDownload(QUrl(m_downloadUrl, QUrl::TolerantMode));
            } else {
                openInBrowser(m_downloadUrl);
            }
        } else if (m_mandatoryUpdate) {
            // The function may have been set empty, and calling an empty std::function throws.
            if (m_quit)
                m_quit();
        }
    } else if (!available && m_notifyOnFinish) {
        box.setStandardButtons(QMessageBox::Close);
        box.setInformativeText(tr("No updates are available for the moment"));
        box.setText(QStringLiteral("<h3>") +
                    tr("Congratulations! You are running the latest version of %1")
                        .arg(m_moduleName.toHtmlEscaped()) +
                    QStringLiteral("</h3>"));
        box.exec();
    }
}
