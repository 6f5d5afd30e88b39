/*
 * Keeps one Updater for each feed address in two parallel lists and turns a call that names an
 * address into a call on the matching Updater. The lookup goes through updaterFor, which makes and
 * connects an Updater for an address it has not seen, so even a getter creates one with default
 * settings. Results come back through signals chained from the Updaters to the registry's own. The
 * shared instance is made lazily and torn down by a post routine of the application object.
 */
#include "qupdateregistry.h"

#include "updater.h"

#include <QCoreApplication>

namespace {

QUpdateRegistry *g_instance = nullptr;

// Runs while the application object is destroyed, when no event loop will run again.
void destroyInstance()
{
    // The destructor only queues the Updaters with deleteLater; the sendPostedEvents call below
    // then carries out those deletions, which would otherwise stay queued. Its null receiver means
    // the pending deferred deletions of all objects in this thread, not just the Updaters.
    delete g_instance;
    g_instance = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

QUpdateRegistry *QUpdateRegistry::instance()
{
    if (!g_instance) {
        g_instance = new QUpdateRegistry;
        // Registered once for each instance made: the pointer is set only here and cleared only by
        // destroyInstance, so a second application object in the same process gets a fresh
        // registry and its own clean-up.
        qAddPostRoutine(destroyInstance);
    }
    return g_instance;
}

QUpdateRegistry::QUpdateRegistry() = default;

// The Updaters have no parent, so the registry must dispose of them. A registry made outside
// instance() needs a running event loop, or a sendPostedEvents call for DeferredDelete, before
// they are really gone.
QUpdateRegistry::~QUpdateRegistry()
{
    m_urls.clear();
    // An Updater may be inside one of its own slots (a modal box) when the registry goes.
    for (Updater *updater : std::as_const(m_updaters))
        updater->deleteLater();
    m_updaters.clear();
}

Updater *QUpdateRegistry::updaterFor(const QString &url)
{
    // The key is the address as the caller first gave it. An Updater changes its own address when
    // it follows a redirection, but this list does not, so callers go on using the original;
    // passing the address received in a signal may create a second Updater.
    const int index = m_urls.indexOf(url);
    if (index >= 0)
        return m_updaters[index];
    auto *updater = new Updater;
    updater->setUrl(url);
    // Both appends belong together: an address and its Updater are matched by index alone.
    m_urls.append(url);
    m_updaters.append(updater);
    connect(updater, &Updater::checkingFinished, this, &QUpdateRegistry::checkingFinished);
    connect(updater, &Updater::downloadFinished, this, &QUpdateRegistry::downloadFinished);
    connect(updater, &Updater::appcastDownloaded, this, &QUpdateRegistry::appcastDownloaded);
    return updater;
}

bool QUpdateRegistry::useCustomAppcast(const QString &url)
{
    return updaterFor(url)->useCustomAppcast();
}

bool QUpdateRegistry::notifyOnUpdate(const QString &url)
{
    return updaterFor(url)->notifyOnUpdate();
}

bool QUpdateRegistry::notifyOnFinish(const QString &url)
{
    return updaterFor(url)->notifyOnFinish();
}

// Reflects the last completed check; false before the first one and for an address not used until
// now.
bool QUpdateRegistry::updateAvailable(const QString &url)
{
    return updaterFor(url)->updateAvailable();
}

bool QUpdateRegistry::downloaderEnabled(const QString &url)
{
    return updaterFor(url)->downloaderEnabled();
}

bool QUpdateRegistry::useCustomInstallProcedures(const QString &url)
{
    return updaterFor(url)->useCustomInstallProcedures();
}

QString QUpdateRegistry::openUrl(const QString &url)
{
    return updaterFor(url)->openUrl();
}

QString QUpdateRegistry::changelog(const QString &url)
{
    return updaterFor(url)->changelog();
}

QString QUpdateRegistry::moduleName(const QString &url)
{
    return updaterFor(url)->moduleName();
}

QString QUpdateRegistry::downloadUrl(const QString &url)
{
    return updaterFor(url)->downloadUrl();
}

QString QUpdateRegistry::platformKey(const QString &url)
{
    return updaterFor(url)->platformKey();
}

QString QUpdateRegistry::latestVersion(const QString &url)
{
    return updaterFor(url)->latestVersion();
}

QString QUpdateRegistry::moduleVersion(const QString &url)
{
    return updaterFor(url)->moduleVersion();
}

QString QUpdateRegistry::userAgentString(const QString &url)
{
    return updaterFor(url)->userAgentString();
}

// Returns before the answer is there; the outcome arrives through checkingFinished. The user agent
// is read when the request is sent, whereas module name, version, channel and platform key are
// read when the reply is handled.
void QUpdateRegistry::checkForUpdates(const QString &url)
{
    updaterFor(url)->checkForUpdates();
}

void QUpdateRegistry::setModuleName(const QString &url, const QString &name)
{
    updaterFor(url)->setModuleName(name);
}

void QUpdateRegistry::setModuleChannel(const QString &url, int channel)
{
    updaterFor(url)->setChannel(channel);
}

void QUpdateRegistry::setNotifyOnUpdate(const QString &url, bool notify)
{
    updaterFor(url)->setNotifyOnUpdate(notify);
}

void QUpdateRegistry::setNotifyOnFinish(const QString &url, bool notify)
{
    updaterFor(url)->setNotifyOnFinish(notify);
}

void QUpdateRegistry::setPlatformKey(const QString &url, const QString &platform)
{
    updaterFor(url)->setPlatformKey(platform);
}

void QUpdateRegistry::setModuleVersion(const QString &url, const QString &version)
{
    updaterFor(url)->setModuleVersion(version);
}

void QUpdateRegistry::setDownloaderEnabled(const QString &url, bool enabled)
{
    updaterFor(url)->setDownloaderEnabled(enabled);
}

void QUpdateRegistry::setUserAgentString(const QString &url, const QString &agent)
{
    updaterFor(url)->setUserAgentString(agent);
}

void QUpdateRegistry::setUseCustomAppcast(const QString &url, bool customAppcast)
{
    updaterFor(url)->setUseCustomAppcast(customAppcast);
}

void QUpdateRegistry::setUseCustomInstallProcedures(const QString &url, bool custom)
{
    updaterFor(url)->setUseCustomInstallProcedures(custom);
}

void QUpdateRegistry::setMandatoryUpdate(const QString &url, bool mandatory_update)
{
    updaterFor(url)->setMandatoryUpdate(mandatory_update);
}

void QUpdateRegistry::setDownloadDir(const QString &url, const QString &downloadDir)
{
    updaterFor(url)->setDownloadDir(downloadDir);
}
