#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class Downloader;
class QJsonDocument;
class QNetworkAccessManager;
class QNetworkReply;

// Checks one update feed: fetches the JSON document, picks the first entry of this module
// and channel under the platform key, compares its version with the installed one, offers
// the update and downloads it through its Downloader or opens a web page. Made and kept by
// QUpdateRegistry, one for each feed address. GUI thread only.
class Updater : public QObject
{
    Q_OBJECT

public:
    Updater();
    ~Updater() override;

    // Whether latest is a higher version than installed: dot-separated integers compared
    // from the left (a part that is no int32 counts 0); with all compared parts equal, the
    // one with more parts is higher.
    static bool isNewer(const QString &latest, const QString &installed);

    QString url() const { return m_url; }
    QString userAgentString() const { return m_userAgent; }
    bool useCustomAppcast() const { return m_customAppcast; }
    bool notifyOnUpdate() const { return m_notifyOnUpdate; }
    bool notifyOnFinish() const { return m_notifyOnFinish; }
    bool updateAvailable() const { return m_updateAvailable; }
    bool downloaderEnabled() const { return m_downloaderEnabled; }
    bool mandatoryUpdate() const { return m_mandatoryUpdate; }
    bool useCustomInstallProcedures() const;
    int channel() const { return m_channel; }
    QString openUrl() const { return m_openUrl; }
    QString platformKey() const { return m_platformKey; }
    QString changelog() const { return m_changelog; }
    QString moduleName() const { return m_moduleName; }
    QString downloadUrl() const { return m_downloadUrl; }
    QString moduleVersion() const { return m_moduleVersion; }
    QString latestVersion() const { return m_latestVersion; }
    Downloader *downloader() const { return m_downloader; }

    // Ends the application when a mandatory update is declined, here and in the Downloader;
    // the default is QCoreApplication::quit().
    void setQuitFunction(std::function<void()> quit);

    static constexpr int maxRedirects = 5;
    // The longest feed read; a longer body is aborted and the check finds no update.
    static constexpr qint64 maxFeedBytes = 4 * 1024 * 1024;

public slots:
    void checkForUpdates();
    void setUrl(const QString &url);
    void setModuleName(const QString &name);
    void setNotifyOnUpdate(bool notify);
    void setNotifyOnFinish(bool notify);
    void setUserAgentString(const QString &agent);
    void setModuleVersion(const QString &version);
    void setDownloaderEnabled(bool enabled);
    void setPlatformKey(const QString &platformKey);
    void setUseCustomAppcast(bool customAppcast);
    void setUseCustomInstallProcedures(bool custom);
    void setMandatoryUpdate(bool mandatory_update);
    void setDownloadDir(const QString &downloadDir);
    void setChannel(int channel);

signals:
    void checkingFinished(const QString &url);
    void downloadFinished(const QString &url, const QString &filepath);
    void appcastDownloaded(const QString &url, const QByteArray &data);

private slots:
    void onReply(QNetworkReply *reply);
    void setUpdateAvailable(bool available);

private:
    void sendRequest();
    // Reads the first matching entry of the feed into the fields.
    void readFeed(const QJsonDocument &document);
    static bool openInBrowser(const QString &address);

    QString m_url;
    QString m_userAgent;
    bool m_customAppcast = false;
    bool m_notifyOnUpdate = true;
    bool m_notifyOnFinish = false;
    bool m_updateAvailable = false;
    bool m_downloaderEnabled = true;
    bool m_mandatoryUpdate = false;       // for the current offer: the caller's, or the feed's
    bool m_callerMandatoryUpdate = false; // as set by setMandatoryUpdate
    int m_channel = 0;
    QString m_openUrl;
    QString m_platformKey;
    QString m_changelog;
    QString m_moduleName;
    QString m_downloadUrl;
    QString m_moduleVersion;
    QString m_latestVersion;
    Downloader *m_downloader;         // owned, no parent
    QNetworkAccessManager *m_manager; // owned, no parent

    int m_redirects = 0; // followed since checkForUpdates()
    std::function<void()> m_quit;
};
