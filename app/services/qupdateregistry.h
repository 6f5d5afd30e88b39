#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class Updater;

// The process's entry point to the update check: one Updater for each feed address (compared
// exactly), made on first use; settings and checks are passed on to it, and its signals are
// re-emitted here so that a caller connects once whatever the feed. GUI thread only.
class QUpdateRegistry : public QObject
{
    Q_OBJECT

public:
    // The process's registry, made on first use and destroyed when the application ends.
    static QUpdateRegistry *instance();

    // instance() is the one the application uses; tests may make their own.
    QUpdateRegistry();
    ~QUpdateRegistry() override;

    // The Updater for the address, made (and connected) when the address is new.
    Updater *updaterFor(const QString &url);

    bool useCustomAppcast(const QString &url);
    bool notifyOnUpdate(const QString &url);
    bool notifyOnFinish(const QString &url);
    bool updateAvailable(const QString &url);
    bool downloaderEnabled(const QString &url);
    bool useCustomInstallProcedures(const QString &url);
    QString openUrl(const QString &url);
    QString changelog(const QString &url);
    QString moduleName(const QString &url);
    QString downloadUrl(const QString &url);
    QString platformKey(const QString &url);
    QString latestVersion(const QString &url);
    QString moduleVersion(const QString &url);
    QString userAgentString(const QString &url);

public slots:
    void checkForUpdates(const QString &url);
    void setModuleName(const QString &url, const QString &name);
    void setModuleChannel(const QString &url, int channel);
    void setNotifyOnUpdate(const QString &url, bool notify);
    void setNotifyOnFinish(const QString &url, bool notify);
    void setPlatformKey(const QString &url, const QString &platform);
    void setModuleVersion(const QString &url, const QString &version);
    void setDownloaderEnabled(const QString &url, bool enabled);
    void setUserAgentString(const QString &url, const QString &agent);
    void setUseCustomAppcast(const QString &url, bool customAppcast);
    void setUseCustomInstallProcedures(const QString &url, bool custom);
    void setMandatoryUpdate(const QString &url, bool mandatory_update);
    void setDownloadDir(const QString &url, const QString &downloadDir);

signals:
    // The address is the Updater's current one: after a redirection, its target.
    void checkingFinished(const QString &url);
    void appcastDownloaded(const QString &url, const QByteArray &data);
    void downloadFinished(const QString &url, const QString &filepath);

private:
    QStringList m_urls;          // in order of first use
    QList<Updater *> m_updaters; // same index; owned
};
