/*
 * Checks the registry that keeps one Updater for an address string, passes settings on to it and
 * relays its signals with an address attached. The fixture pairs a fresh registry with a local
 * HTTP server, so a check runs through a real request: a test configures the address, prepares the
 * server's response, attaches signal spies, starts the check and waits for the finishing signal.
 * Tests without a check work on the stored settings alone or emit a Downloader signal by hand. The
 * last two cover how long the Updaters and the shared instance live.
 */
#include "downloader.h"
#include "modalanswerer.h"
#include "qupdateregistry.h"
#include "testhttpserver.h"
#include "testutil.h"
#include "updater.h"
#include "updatetesthelpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using testutil::HttpResponse;
using updatetest::feed;
using updatetest::moduleName;

// The version also becomes a folder in the download path, so "2.1" gives a path ending in
// /2.1/setup.exe and two offers of different versions never share a download address.
QJsonObject offerEntry(const QString &version, int channel)
{
    // An offer needs somewhere to get the release from.
    return QJsonObject{{"module-name", moduleName},
                       {"channel", channel},
                       {"latest-version", version},
                       {"download-url", QStringLiteral("https://downloads.example/%1/setup.exe").arg(version)}};
}

class UpdateRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no check is started against
        // a server that failed to listen.
        ASSERT_TRUE(server.listen());
        address = server.url(QStringLiteral("/update/update.json")).toString();
    }

    // Settings that keep a check from asking anything.
    void quiet(const QString &url)
    {
        // The name has to equal the one offerEntry writes, and version 2.0 lies below the 2.1 and
        // 2.4 offered by the tests, so both count as newer.
        registry.setModuleName(url, moduleName);
        registry.setModuleVersion(url, QStringLiteral("2.0"));
        registry.setNotifyOnUpdate(url, false);
    }

    // Members are destroyed in reverse order, so the registry goes before the server its requests
    // are sent to.
    testutil::TestHttpServer server;
    QUpdateRegistry registry;
    QString address;
};

TEST_F(UpdateRegistryTest, OneUpdaterForEachExactAddress)
{
    // The two differ only in the case of two letters. A URL comparison would ignore the one in the
    // host, but the registry must treat the strings as separate keys.
    const QString upper = QStringLiteral("https://Updates.example/Update.json");
    const QString lower = QStringLiteral("https://updates.example/update.json");
    Updater *first = registry.updaterFor(upper);
    Updater *second = registry.updaterFor(lower);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    // Asking again returns the existing object, so pointers and settings obtained earlier stay
    // valid for that address.
    EXPECT_EQ(registry.updaterFor(upper), first);
    EXPECT_EQ(first->url(), upper);
    EXPECT_EQ(second->url(), lower);

    // Settings reach only the Updater of their address.
    registry.setPlatformKey(upper, QStringLiteral("linux"));
    EXPECT_EQ(registry.platformKey(upper), QStringLiteral("linux"));
    EXPECT_EQ(registry.platformKey(lower), QStringLiteral("windows"));
}

TEST_F(UpdateRegistryTest, SettingsAreForwardedAndReadBack)
{
    const QString url = QStringLiteral("https://updates.example/a.json");
    // Defaults of a new address.
    EXPECT_TRUE(registry.notifyOnUpdate(url));
    // These reads come before any setter has run for the address, so they must show the defaults
    // and not values left by the block below.
    EXPECT_FALSE(registry.notifyOnFinish(url));
    EXPECT_TRUE(registry.downloaderEnabled(url));
    EXPECT_FALSE(registry.useCustomAppcast(url));
    EXPECT_FALSE(registry.useCustomInstallProcedures(url));
    EXPECT_FALSE(registry.updateAvailable(url));
    EXPECT_EQ(registry.platformKey(url), QStringLiteral("windows"));
    // Name and version fall back to those of the running application, so the expected values
    // follow whatever the test program has set.
    EXPECT_EQ(registry.moduleName(url), QCoreApplication::applicationName());
    EXPECT_EQ(registry.moduleVersion(url), QCoreApplication::applicationVersion());

    registry.setModuleName(url, moduleName);
    registry.setModuleChannel(url, 3);
    registry.setNotifyOnUpdate(url, false);
    registry.setNotifyOnFinish(url, true);
    registry.setPlatformKey(url, QStringLiteral("mac"));
    registry.setModuleVersion(url, QStringLiteral("1.2.3"));
    registry.setDownloaderEnabled(url, false);
    registry.setUserAgentString(url, QStringLiteral("Agent/1"));
    registry.setUseCustomAppcast(url, true);
    registry.setUseCustomInstallProcedures(url, true);
    registry.setMandatoryUpdate(url, true);
    registry.setDownloadDir(url, QStringLiteral("/tmp/glossmere-updates"));

    // Channel, mandatory flag and download folder are read from the Updater or its Downloader,
    // which proves that the setters reached the objects doing the work.
    Updater *updater = registry.updaterFor(url);
    EXPECT_EQ(registry.moduleName(url), moduleName);
    EXPECT_EQ(updater->channel(), 3);
    EXPECT_FALSE(registry.notifyOnUpdate(url));
    EXPECT_TRUE(registry.notifyOnFinish(url));
    EXPECT_EQ(registry.platformKey(url), QStringLiteral("mac"));
    EXPECT_EQ(registry.moduleVersion(url), QStringLiteral("1.2.3"));
    EXPECT_FALSE(registry.downloaderEnabled(url));
    EXPECT_EQ(registry.userAgentString(url), QStringLiteral("Agent/1"));
    // The user agent has to arrive in the Downloader as well as in the Updater's own setting.
    EXPECT_EQ(updater->downloader()->userAgentString(), QStringLiteral("Agent/1"));
    EXPECT_TRUE(registry.useCustomAppcast(url));
    EXPECT_TRUE(registry.useCustomInstallProcedures(url));
    EXPECT_TRUE(updater->mandatoryUpdate());
    EXPECT_EQ(updater->downloader()->downloadDir(), QStringLiteral("/tmp/glossmere-updates"));
    // These values come from a feed, and no check has run, so they are still empty.
    EXPECT_TRUE(registry.openUrl(url).isEmpty());
    EXPECT_TRUE(registry.changelog(url).isEmpty());
    EXPECT_TRUE(registry.downloadUrl(url).isEmpty());
    EXPECT_TRUE(registry.latestVersion(url).isEmpty());
}

TEST_F(UpdateRegistryTest, SettingsBeforeTheFirstCheckAreUsed)
{
    quiet(address);
    registry.setModuleChannel(address, 2);
    // With channel 2 chosen, the 2.1 entry on channel 1 is passed over and 2.4 is the result;
    // being above the installed 2.0, it also sets updateAvailable.
    server.setResponse("/update/update.json",
                       HttpResponse::json(feed({offerEntry("2.1", 1), offerEntry("2.4", 2)})));
    // The spy must exist before the check starts, and the asserted wait guards finished[0], which
    // would be out of range after a timeout.
    QSignalSpy finished(&registry, &QUpdateRegistry::checkingFinished);
    registry.checkForUpdates(address);
    ASSERT_TRUE(finished.wait(testutil::waitBound(5000)));
    EXPECT_EQ(finished[0][0].toString(), address);
    EXPECT_EQ(registry.latestVersion(address), QStringLiteral("2.4"));
    EXPECT_TRUE(registry.updateAvailable(address));
}

TEST_F(UpdateRegistryTest, SignalsCarryTheRedirectionTarget)
{
    const QString moved = server.url(QStringLiteral("/moved.json")).toString();
    server.setResponse("/update/update.json", HttpResponse::redirect(moved.toUtf8()));
    server.setResponse("/moved.json", HttpResponse::json(feed({offerEntry("2.1", 1)})));
    quiet(address);
    registry.setUseCustomAppcast(address, true);
    QSignalSpy finished(&registry, &QUpdateRegistry::checkingFinished);
    QSignalSpy appcast(&registry, &QUpdateRegistry::appcastDownloaded);
    registry.checkForUpdates(address);
    ASSERT_TRUE(finished.wait(testutil::waitBound(5000)));
    EXPECT_EQ(finished[0][0].toString(), moved);
    // Only checkingFinished is waited for, so the feed must have been handed over by the time that
    // signal arrives, and exactly once despite the redirect.
    ASSERT_EQ(appcast.count(), 1);
    EXPECT_EQ(appcast[0][0].toString(), moved);
    EXPECT_EQ(appcast[0][1].toByteArray(), feed({offerEntry("2.1", 1)}));
    // The Updater stays under the address it was registered with.
    EXPECT_EQ(registry.updaterFor(address)->url(), moved);
}

TEST_F(UpdateRegistryTest, DownloadFinishedIsRelayed)
{
    QSignalSpy downloaded(&registry, &QUpdateRegistry::downloadFinished);
    // Emitting the signal directly tests the relay without a transfer. The count is read straight
    // afterwards with no wait, so the relay has to be synchronous.
    emit registry.updaterFor(address)->downloader()->downloadFinished(address,
                                                                      QStringLiteral("/x/setup.exe"));
    ASSERT_EQ(downloaded.count(), 1);
    EXPECT_EQ(downloaded[0][0].toString(), address);
    EXPECT_EQ(downloaded[0][1].toString(), QStringLiteral("/x/setup.exe"));
}

TEST(UpdateRegistry, UpdatersGoWithTheRegistry)
{
    // Created on the heap so that the test decides when the registry dies; the QPointer turns null
    // once the Updater is really destroyed.
    auto *registry = new QUpdateRegistry;
    QPointer<Updater> updater = registry->updaterFor(QStringLiteral("https://updates.example/a.json"));
    delete registry;
    EXPECT_FALSE(updater.isNull()); // scheduled, not yet deleted
    // Deferred deletions normally wait for the event loop, which doesn't run here. Sending them
    // explicitly, with a null receiver meaning every object, completes the deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(updater.isNull());
}

TEST(UpdateRegistry, OneInstanceForTheProcess)
{
    QUpdateRegistry *registry = QUpdateRegistry::instance();
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(QUpdateRegistry::instance(), registry);
    // Destroyed with the application at the end of the test run.
    EXPECT_NE(registry->updaterFor(QStringLiteral("https://updates.example/instance.json")), nullptr);
}

} // namespace
