/*
 * Runs the Updater against a local HTTP server, from the feed request through choosing an entry to
 * the message box, the opened address or the download. A test serves a feed, and check() starts
 * one check and waits until the updater reports its end. A message box blocks until it is
 * answered, so a ModalAnswerer has to exist before a check that may show one; the other tests turn
 * notification off. Outside effects end in the fixture: opened addresses in opened, started
 * programs in started and requests to quit in quits.
 */
#include "downloader.h"
#include "modalanswerer.h"
#include "testhttpserver.h"
#include "testutil.h"
#include "updater.h"
#include "updatetesthelpers.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using testutil::HttpResponse;
using testutil::ModalAnswerer;
using updatetest::Box;
using updatetest::feed;
using updatetest::moduleName;
using updatetest::press;

// Used for the server's response and for the updater's address, which have to agree.
const QByteArray feedPath = "/update/update.json";

// With the defaults, an entry that matches the updater of the fixture. The version is repeated in
// the download address and the changelog, so a test can tell which entry was chosen. The channel
// is a QJsonValue to allow wrong types, such as the string "1" or the number 1.5. The empty open
// address leaves the download address as the one to use.
QJsonObject entry(const QString &version, const QJsonValue &channel = 1, const QString &module = moduleName)
{
    return QJsonObject{
        {"module-name", module},
        {"channel", channel},
        {"latest-version", version},
        {"download-url", QStringLiteral("https://downloads.example/%1/setup.exe").arg(version)},
        {"open-url", QString()},
        {"changelog", QStringLiteral("Changes in %1").arg(version)}};
}

// Works on a copy and replaces a member that is already there: with(entry("2.1"), "download-url",
// QString()) blanks the address and keeps the rest.
QJsonObject with(QJsonObject object, const QString &key, const QJsonValue &value)
{
    object.insert(key, value);
    return object;
}

class UpdaterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The server has to listen before makeUpdater() asks it for its address, as the port
        // belongs to that address.
        ASSERT_TRUE(server.listen());
        updater = makeUpdater();
    }

    // The installed version is 2.0 on channel 1, so an entry for 2.1 is an offer and one for 2.0
    // is not. Tests with a table call this for each case to start without an earlier result; all
    // updaters made here share the counters of the fixture.
    std::unique_ptr<Updater> makeUpdater()
    {
        auto made = std::make_unique<Updater>();
        made->setUrl(server.url(QString::fromLatin1(feedPath)).toString());
        made->setModuleName(moduleName);
        made->setChannel(1);
        made->setModuleVersion(QStringLiteral("2.0"));
        made->setDownloadDir(folder.path());
        // Counts instead of quitting, since a real quit would end the test program.
        made->setQuitFunction([this] { ++quits; });
        // Keeps the downloader out of the modal windows that ModalAnswerer and waitForNoModal()
        // deal with.
        made->downloader()->setWindowModality(Qt::NonModal);
        // Belongs to the pair that signs the file in the download test, so a signature made with
        // key.sign() is accepted.
        made->downloader()->setPublicKey(key.publicKey);
        // Reports success without running anything, so the updater goes on as if the installer had
        // started.
        made->downloader()->setStartFunction([this](const QString &program) {
            started.append(program);
            return true;
        });
        return made;
    }

    // Serves the feed, runs one check and waits for its end.
    bool check(Updater &target, const HttpResponse &response)
    {
        server.setResponse(feedPath, response);
        // Set up before the check starts, so that its signal cannot be missed.
        QSignalSpy finished(&target, &Updater::checkingFinished);
        target.checkForUpdates();
        // A timeout gives false, and so does a second signal by then. Message boxes are shown and
        // answered while this waits, so a test can look at the answers as soon as check() returns.
        // A failed request ends with the same signal: true means that the check ended, not that it
        // found something.
        return finished.wait(testutil::waitBound(5000)) && finished.count() == 1;
    }
    bool check(const HttpResponse &response) { return check(*updater, response); }

    updatetest::SigningKey key = updatetest::SigningKey::generate();
    QTemporaryDir folder;
    testutil::TestHttpServer server;
    updatetest::UrlCatcher opened;
    // Declared after the folder and the server, so it is destroyed before them.
    std::unique_ptr<Updater> updater;
    QStringList started;
    int quits = 0;
};

TEST(UpdaterVersions, NumericPartsFromTheLeft)
{
    const struct
    {
        const char *latest;
        const char *installed;
        bool newer;
    } cases[] = {
        {"1.10", "1.9", true},  {"1.9", "1.10", false}, {"2.0.0", "2.0", true},      {"2.0", "2.0.0", false},
        {"2.0", "2.0", false},  {"2.x", "2.0", false},  {"2.x", "1.9", true},        {"", "1.0", false},
        {"", "0", false},       {"1", "", true},        {"3", "2.9.9", true},        {"2.1", "2.0.9", true},
        {"02.1", "2.1", false}, {"2..1", "2.0", true},  {"99999999999", "1", false}, {"-1", "0", false},
        {"1.0", "1.0.", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Updater::isNewer(QLatin1String(c.latest), QLatin1String(c.installed)), c.newer)
            << c.latest << " vs " << c.installed;
}

// The first entry whose module name and channel both match ends the search, even if a newer one
// follows: with 2.1 before 3.0, the answer is 2.1. Matching is strict, so another letter case, the
// string "1" or 1.5 is no match. Input of the wrong shape, down to an empty body, counts as no
// entry and not as an error.
TEST_F(UpdaterTest, FirstEntryOfModuleAndChannelIsUsed)
{
    const struct
    {
        const char *name;
        QByteArray body;
        const char *latest; // of the chosen entry; "" when none
        bool available;
    } cases[] = {
        {"other modules and channels first",
         feed({entry("9.0", 1, "Other"), entry("8.0", 2), entry("2.1"), entry("7.0", 1, "Other")}), "2.1",
         true},
        {"the first match wins", feed({entry("2.1"), entry("3.0")}), "2.1", true},
        {"an older release", feed({entry("1.9")}), "1.9", false},
        {"the same release", feed({entry("2.0")}), "2.0", false},
        {"channel as a string", feed({entry("3.0", "1")}), "", false},
        {"channel with a fraction", feed({entry("3.0", 1.5)}), "", false},
        {"channel missing", feed({QJsonObject{{"module-name", moduleName}, {"latest-version", "3.0"}}}), "",
         false},
        {"module name in another case", feed({entry("3.0", 1, moduleName.toLower())}), "", false},
        {"entries that are no objects", feed({QJsonValue("x"), QJsonValue(3), entry("2.5")}), "2.5", true},
        {"no platform member", QJsonDocument(QJsonObject{{"linux", QJsonArray{entry("3.0")}}}).toJson(), "",
         false},
        {"platform member no array", QJsonDocument(QJsonObject{{"windows", entry("3.0")}}).toJson(), "",
         false},
        {"a document that is an array", QJsonDocument(QJsonArray{entry("3.0")}).toJson(), "", false},
        {"not JSON", "<html>maintenance</html>", "", false},
        {"empty body", "", "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Updater> fresh = makeUpdater();
        // No ModalAnswerer exists in this test, so a message box would stay open and block the
        // check.
        fresh->setNotifyOnUpdate(false);
        ASSERT_TRUE(check(*fresh, HttpResponse::json(c.body)));
        EXPECT_EQ(fresh->latestVersion(), QLatin1String(c.latest));
        EXPECT_EQ(fresh->updateAvailable(), c.available);
        // An older or equal release is no update, but its version, address and changelog are still
        // taken over; only without a matching entry does the address stay empty.
        if (*c.latest) {
            EXPECT_EQ(fresh->downloadUrl(),
                      QStringLiteral("https://downloads.example/%1/setup.exe").arg(c.latest));
            EXPECT_EQ(fresh->changelog(), QStringLiteral("Changes in %1").arg(c.latest));
        } else {
            EXPECT_TRUE(fresh->downloadUrl().isEmpty());
        }
    }
}

TEST_F(UpdaterTest, OtherPlatformKeyAndLaterChecks)
{
    updater->setNotifyOnUpdate(false);
    // The platform key names the member of the feed that is read, so the feed has to be built
    // under the same key.
    updater->setPlatformKey(QStringLiteral("linux"));
    ASSERT_TRUE(check(HttpResponse::json(feed({entry("2.2")}, QStringLiteral("linux")))));
    EXPECT_TRUE(updater->updateAvailable());
    EXPECT_EQ(updater->latestVersion(), QStringLiteral("2.2"));

    // A later feed without a match, or with no entries at all, starts from no update: nothing
    // of the earlier answer is kept.
    for (const QByteArray &later : {feed({entry("5.0", 3)}, QStringLiteral("linux")),
                                    feed({}, QStringLiteral("linux"))}) {
        // Gets an offer first in every round; otherwise the empty values below could be those of
        // an updater that never had one.
        ASSERT_TRUE(check(HttpResponse::json(feed({entry("2.2")}, QStringLiteral("linux")))));
        ASSERT_TRUE(updater->updateAvailable());
        ASSERT_TRUE(check(HttpResponse::json(later)));
        EXPECT_FALSE(updater->updateAvailable());
        EXPECT_TRUE(updater->latestVersion().isEmpty());
        EXPECT_TRUE(updater->downloadUrl().isEmpty());
        EXPECT_TRUE(updater->changelog().isEmpty());
    }

    // A feed's mandatory flag holds for its own offer only; the caller's stays.
    ASSERT_TRUE(check(HttpResponse::json(
        feed({with(entry("2.2"), "mandatory-update", true)}, QStringLiteral("linux")))));
    EXPECT_TRUE(updater->mandatoryUpdate());
    ASSERT_TRUE(check(HttpResponse::json(feed({entry("2.2")}, QStringLiteral("linux")))));
    // The flag of the earlier feed is gone and the caller's value, still false here, holds again.
    // Two checks later the caller's true survives a feed that says nothing about it.
    EXPECT_FALSE(updater->mandatoryUpdate());
    updater->setMandatoryUpdate(true);
    ASSERT_TRUE(check(HttpResponse::json(feed({entry("2.2")}, QStringLiteral("linux")))));
    EXPECT_TRUE(updater->mandatoryUpdate());

    // A failed check is no update.
    ASSERT_TRUE(check(HttpResponse::notFound()));
    EXPECT_FALSE(updater->updateAvailable());
}

// A feed above the limit has to clear the offer of the check before it, whichever way the server
// marks the end of the body.
TEST_F(UpdaterTest, OverlongFeedIsNoUpdate)
{
    updater->setNotifyOnUpdate(false);
    // An offer padded past the longest feed read, framed each way, is not read at all.
    QJsonObject padded = with(entry("2.1"), "changelog", QString(int(Updater::maxFeedBytes), QLatin1Char('x')));
    const QByteArray body = feed({padded});
    // The changelog alone is as long as the limit, and the JSON around it takes the body past it.
    ASSERT_GT(body.size(), Updater::maxFeedBytes);
    // A chunked body does not announce its length, so a limit that looked only at the announced
    // length would let it through.
    const HttpResponse framings[] = {HttpResponse::json(body), HttpResponse::unframed(body),
                                     HttpResponse::chunked(body, 65536)};
    for (const HttpResponse &response : framings) {
        ASSERT_TRUE(check(HttpResponse::json(feed({entry("2.1")}))));
        ASSERT_TRUE(updater->updateAvailable());
        ASSERT_TRUE(check(response));
        EXPECT_FALSE(updater->updateAvailable());
        EXPECT_TRUE(updater->latestVersion().isEmpty());
    }
}

TEST_F(UpdaterTest, OfferNeedsSomewhereToGetTheRelease)
{
    // Neither an open address nor a download address: no update, not an offer that fails.
    updater->setNotifyOnFinish(true);
    // Filled by press() with what the box showed when it was answered, so the box can be examined
    // after it has closed.
    Box notice;
    ModalAnswerer answerer(press(QMessageBox::Close, &notice));
    ASSERT_TRUE(check(HttpResponse::json(feed({with(entry("2.1"), "download-url", QString())}))));
    EXPECT_EQ(answerer.answeredCount(), 1);
    EXPECT_FALSE(updater->updateAvailable());
    // 2.1 is newer than the installed 2.0, yet the user sees the ordinary notice for no update.
    EXPECT_EQ(notice.informative, QStringLiteral("No updates are available for the moment"));
    EXPECT_FALSE(updater->downloader()->isVisible());
}

TEST_F(UpdaterTest, LongVersionIsElidedInTheOffer)
{
    // 3 + 100 * 2 = 203 characters. The offer shows the first 63 and an ellipsis, 64 in all.
    const QString longVersion = QStringLiteral("2.1") + QStringLiteral(".9").repeated(100);
    Box offer;
    ModalAnswerer answerer(press(QMessageBox::No, &offer));
    ASSERT_TRUE(check(HttpResponse::json(feed({entry(longVersion)}))));
    EXPECT_EQ(offer.text, QStringLiteral("<h3>Version %1%2 of Corvane AI Glossmere has been released!</h3>")
                              .arg(longVersion.left(63), QChar(0x2026)));
    // The version itself is kept whole.
    EXPECT_EQ(updater->latestVersion(), longVersion);
}

TEST_F(UpdaterTest, RequestCarriesTheUserAgent)
{
    updater->setNotifyOnUpdate(false);
    const QString agent = QStringLiteral("%1/%2").arg(QCoreApplication::applicationName(),
                                                      QCoreApplication::applicationVersion());
    // A new updater has this agent without being given one.
    EXPECT_EQ(Updater().userAgentString(), agent);
    ASSERT_TRUE(check(HttpResponse::json(feed({}))));
    updater->setUserAgentString(QStringLiteral("Glossmere/2.0 (caf\u00e9)"));
    // The downloader gets the same agent, so the feed and the file are requested under one name.
    EXPECT_EQ(updater->downloader()->userAgentString(), QStringLiteral("Glossmere/2.0 (caf\u00e9)"));
    ASSERT_TRUE(check(HttpResponse::json(feed({}))));
    updater->setUserAgentString(QString());
    ASSERT_TRUE(check(HttpResponse::json(feed({}))));

    const QList<testutil::HttpRequest> requests = server.requests();
    // Stops here if the count differs, because the lines below index the list. The order is that
    // of the checks: default agent, own agent, none.
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, feedPath);
    EXPECT_EQ(requests[0].headers.value("user-agent"), agent.toUtf8());
    // The header is sent as UTF-8, so the accented letter takes two bytes.
    EXPECT_EQ(requests[1].headers.value("user-agent"), QStringLiteral("Glossmere/2.0 (caf\u00e9)").toUtf8());
    // Without an agent of its own the request carries Qt's default, never an empty header.
    EXPECT_FALSE(requests[2].headers.value("user-agent").isEmpty());
}

TEST_F(UpdaterTest, RedirectionsAreFollowedAndLoopsStopped)
{
    updater->setNotifyOnUpdate(false);
    server.setResponse("/moved/update.json", HttpResponse::json(feed({entry("2.1")})));
    // A relative target, resolved against the address of the request: from /old.json it leads to
    // /moved/update.json.
    server.setResponse("/old.json", HttpResponse::redirect("moved/update.json", 301));
    updater->setUrl(server.url(QStringLiteral("/old.json")).toString());
    QSignalSpy finished(updater.get(), &Updater::checkingFinished);
    updater->checkForUpdates();
    ASSERT_TRUE(finished.wait(testutil::waitBound(5000)));
    EXPECT_EQ(finished[0][0].toString(), server.url(QStringLiteral("/moved/update.json")).toString());
    // The updater keeps the address it was led to, and the signal reports the same one.
    EXPECT_EQ(updater->url(), server.url(QStringLiteral("/moved/update.json")).toString());
    EXPECT_TRUE(updater->updateAvailable());

    server.setResponse("/loop.json", HttpResponse::redirect("/loop.json", 302));
    updater->setUrl(server.url(QStringLiteral("/loop.json")).toString());
    finished.clear();
    const int before = server.requestCount();
    updater->checkForUpdates();
    ASSERT_TRUE(finished.wait(testutil::waitBound(5000)));
    // Gives a second signal or further requests time to arrive before they are counted.
    QTest::qWait(100);
    EXPECT_EQ(finished.count(), 1);
    // The first request and the redirections followed after it; the next redirection ends the
    // check.
    EXPECT_EQ(server.requestCount() - before, 1 + Updater::maxRedirects);
    // The offer found through the first redirection does not outlive the failed check.
    EXPECT_FALSE(updater->updateAvailable());
}

TEST_F(UpdaterTest, NoRedirectionFromHttpsToHttp)
{
    QSslCertificate certificate;
    QSslKey tlsKey;
    // Without a certificate there can be no TLS server, so the test is skipped and does not fail.
    if (!testutil::TestHttpServer::makeSelfSignedCertificate(&certificate, &tlsKey))
        GTEST_SKIP() << "no TLS backend or openssl tool";
    testutil::TestHttpServer tls;
    ASSERT_TRUE(tls.listenTls(certificate, tlsKey));
    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = saved;
    trusting.addCaCertificate(certificate);
    // The default configuration holds for the whole process. It is set before the request, so that
    // the self-signed certificate is accepted, and put back as soon as the wait ends.
    QSslConfiguration::setDefaultConfiguration(trusting);

    updater->setNotifyOnUpdate(false);
    // A valid offer behind the redirection, so following it would show in the request count and in
    // updateAvailable().
    server.setResponse(feedPath, HttpResponse::json(feed({entry("2.1")})));
    tls.setResponse(feedPath, HttpResponse::redirect(server.url(QString::fromLatin1(feedPath)).toEncoded()));
    updater->setUrl(tls.url(QString::fromLatin1(feedPath)).toString());
    QSignalSpy finished(updater.get(), &Updater::checkingFinished);
    updater->checkForUpdates();
    // Kept in a variable, since an ASSERT here could leave the test before the configuration is
    // restored.
    const bool ended = finished.wait(testutil::waitBound(5000));
    QSslConfiguration::setDefaultConfiguration(saved);
    ASSERT_TRUE(ended);
    // The address reported is still the HTTPS one: a refused redirection does not change it.
    EXPECT_EQ(finished[0][0].toString(), tls.url(QString::fromLatin1(feedPath)).toString());
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_FALSE(updater->updateAvailable());
}

TEST_F(UpdaterTest, OfferShowsTheFeedValuesAsText)
{
    // Module names are matched as raw text and escaped only for display, so the entry below has to
    // carry the same markup.
    updater->setModuleName(QStringLiteral("Glossmere <b>Pro</b>"));
    Box offer;
    ModalAnswerer answerer(press(QMessageBox::No, &offer));
    ASSERT_TRUE(
        check(HttpResponse::json(feed({entry("3.<i>1</i>", 1, QStringLiteral("Glossmere <b>Pro</b>"))}))));
    EXPECT_EQ(answerer.answeredCount(), 1);
    // The feed's own tags arrive as "&lt;i&gt;" and so on, while the heading's <h3> remains real
    // markup.
    EXPECT_EQ(offer.text,
              QStringLiteral("<h3>Version 3.&lt;i&gt;1&lt;/i&gt; of Glossmere &lt;b&gt;Pro&lt;/b&gt; has "
                             "been released!</h3>"));
    EXPECT_EQ(offer.informative, QStringLiteral("Would you like to download the update now?"));
    EXPECT_EQ(offer.icon, QMessageBox::Information);
    EXPECT_EQ(offer.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(offer.defaultButton, QMessageBox::Yes);
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(updater->downloader()->isVisible());
}

// A boolean in the entry decides, whether true or false; if it is absent or of another type, the
// caller's setting holds. With the caller's true and the entry's false, declining does not quit;
// with "yes" as a string, the caller's false counts.
TEST_F(UpdaterTest, DecliningAMandatoryUpdateQuits)
{
    const struct
    {
        const char *name;
        bool setByCaller;
        QJsonValue member; // undefined: absent
        // Expected for both the effective flag and the quit itself.
        bool quits;
    } cases[] = {
        {"absent, optional", false, QJsonValue(QJsonValue::Undefined), false},
        {"absent, set by the caller", true, QJsonValue(QJsonValue::Undefined), true},
        {"true", false, true, true},
        {"false over the caller's", true, false, false},
        {"not a boolean", false, QStringLiteral("yes"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The counter belongs to the fixture and would otherwise carry over from the case before.
        quits = 0;
        std::unique_ptr<Updater> fresh = makeUpdater();
        fresh->setMandatoryUpdate(c.setByCaller);
        QJsonObject offered = entry("2.1");
        if (!c.member.isUndefined())
            offered.insert(QStringLiteral("mandatory-update"), c.member);
        Box offer;
        ModalAnswerer answerer(press(QMessageBox::No, &offer));
        ASSERT_TRUE(check(*fresh, HttpResponse::json(feed({offered}))));
        EXPECT_EQ(fresh->mandatoryUpdate(), c.quits);
        EXPECT_EQ(quits, c.quits ? 1 : 0);
        EXPECT_EQ(offer.informative,
                  c.quits ? QStringLiteral("Would you like to download the update now? This is a "
                                           "mandatory update, exiting now will close the application.")
                          : QStringLiteral("Would you like to download the update now?"));
    }
}

// Only the http and https addresses are opened. For the other schemes nothing happens after Yes:
// the download address in the same entry is not used in their place.
TEST_F(UpdaterTest, OpenUrlIsOpenedInsteadOfDownloading)
{
    const struct
    {
        const char *openUrl;
        bool opens;
    } cases[] = {
        {"https://www.example.com/whatsnew?v=2.1", true},
        {"http://www.example.com/whatsnew", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://files.example.com/setup.exe", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.openUrl);
        // Collected by the fixture across all cases, so it starts empty for each.
        opened.urls.clear();
        std::unique_ptr<Updater> fresh = makeUpdater();
        ModalAnswerer answerer(press(QMessageBox::Yes));
        ASSERT_TRUE(check(
            *fresh, HttpResponse::json(feed({with(entry("2.1"), "open-url", QLatin1String(c.openUrl))}))));
        EXPECT_EQ(opened.urls, c.opens ? QList<QUrl>{QUrl(QLatin1String(c.openUrl))} : QList<QUrl>{});
        EXPECT_FALSE(fresh->downloader()->isVisible());
    }
    // One feed request per case and no other request to this server.
    EXPECT_EQ(server.requestCount(), int(std::size(cases)));
}

// The entry has an empty open address and the downloader is off, so accepting the offer leaves the
// download address to be opened.
TEST_F(UpdaterTest, WithoutTheDownloaderTheDownloadAddressIsOpened)
{
    updater->setDownloaderEnabled(false);
    ModalAnswerer answerer(press(QMessageBox::Yes));
    ASSERT_TRUE(check(HttpResponse::json(feed({entry("2.1")}))));
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl(QStringLiteral("https://downloads.example/2.1/setup.exe"))});
    EXPECT_FALSE(updater->downloader()->isVisible());
}

// The name is the last part of the path without the query. In "/files/setup.exe?token=a/b/c" the
// slashes after the question mark must not count, or the name would be "c". A path that ends in a
// slash has no last part and gets the fixed default name.
TEST_F(UpdaterTest, DownloadFileNameComesFromTheAddressPath)
{
    server.setResponse("/files/", HttpResponse::silent());
    const struct
    {
        const char *path;
        const char *fileName;
    } cases[] = {
        {"/files/Glossmere-2.1.exe", "Glossmere-2.1.exe"},
        {"/files/", "QSU_Update.bin"},
        {"/files/setup.exe?token=a/b/c", "setup.exe"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        std::unique_ptr<Updater> fresh = makeUpdater();
        // The response is registered under the path alone, while the address offered in the feed
        // keeps its query.
        server.setResponse(QByteArray(c.path).split('?').first(), HttpResponse::silent());
        const QString address = server.url(QLatin1String(c.path)).toString();
        ModalAnswerer answerer(press(QMessageBox::Yes));
        ASSERT_TRUE(check(*fresh, HttpResponse::json(feed({with(entry("2.1"), "download-url", address)}))));
        // Looked at right after the offer is accepted, without waiting for a download to end.
        EXPECT_EQ(fresh->downloader()->fileName(), QLatin1String(c.fileName));
        EXPECT_TRUE(fresh->downloader()->isVisible());
    }
}

TEST_F(UpdaterTest, AcceptedUpdateIsDownloadedVerifiedAndStarted)
{
    const QByteArray installer = updatetest::installerBytes(20000);
    HttpResponse file;
    file.body = installer;
    file.headers = {{"Content-Type", "application/octet-stream"}};
    server.setResponse("/files/Glossmere-2.1.exe", file);
    HttpResponse signature = file;
    // The rest of the response is copied from the file; the signature is served under the file's
    // address with ".sig" added.
    signature.body = key.sign(installer);
    server.setResponse("/files/Glossmere-2.1.exe.sig", signature);
    const QString address = server.url(QStringLiteral("/files/Glossmere-2.1.exe")).toString();

    QSignalSpy downloaded(updater.get(), &Updater::downloadFinished);
    bool shownWhenFinished = false;
    // Records the state at the moment of the signal: when the end of the check is reported, the
    // accepted download is already on the screen.
    QObject::connect(updater.get(), &Updater::checkingFinished, updater.get(),
                     [&] { shownWhenFinished = updater->downloader()->isVisible(); });
    Box offer;
    // Two boxes are answered, in this order: the offer, and then one during the download that is
    // confirmed with Ok.
    ModalAnswerer answerer({press(QMessageBox::Yes, &offer), press(QMessageBox::Ok)});
    ASSERT_TRUE(check(HttpResponse::json(feed({with(entry("2.1"), "download-url", address)}))));
    EXPECT_TRUE(shownWhenFinished);
    // check() returns at the end of the feed check, while the download, its verification and the
    // start are still to come.
    ASSERT_TRUE(testutil::waitFor([&] { return !started.isEmpty(); }));
    // Lets an open box close before the fixture is taken down.
    EXPECT_TRUE(updatetest::waitForNoModal());

    EXPECT_EQ(offer.text, QStringLiteral("<h3>Version 2.1 of Corvane AI Glossmere has been released!</h3>"));
    const QString path = QDir(folder.path()).filePath(QStringLiteral("Glossmere-2.1.exe"));
    // The file lies in the download folder of the fixture, under the name taken from its address,
    // and is started once.
    EXPECT_EQ(started, QStringList{path});
    // The program quits after starting the installer, although the update is not a mandatory one.
    EXPECT_EQ(quits, 1);
    ASSERT_EQ(downloaded.count(), 1);
    // The signal names the feed address first and the path of the saved file second.
    EXPECT_EQ(downloaded[0][0].toString(), updater->url());
    EXPECT_EQ(downloaded[0][1].toString(), path);
    EXPECT_EQ(updater->downloader()->urlId(), updater->url());
}

TEST_F(UpdaterTest, NoticeWhenNoUpdateOnlyWhenAsked)
{
    updater->setNotifyOnFinish(true);
    Box notice;
    {
        // In a scope of its own, so this answerer is gone before the next one is created.
        ModalAnswerer answerer(press(QMessageBox::Close, &notice));
        ASSERT_TRUE(check(HttpResponse::json(feed({entry("2.0")}))));
        EXPECT_EQ(answerer.answeredCount(), 1);
    }
    EXPECT_EQ(notice.text,
              QStringLiteral("<h3>Congratulations! You are running the latest version of Corvane AI "
                             "Glossmere</h3>"));
    EXPECT_EQ(notice.informative, QStringLiteral("No updates are available for the moment"));
    // There is nothing to decide here, so Close is the single button.
    EXPECT_EQ(notice.buttons, QMessageBox::StandardButtons(QMessageBox::Close));

    // Notify on finish alone also offers an update.
    updater->setNotifyOnUpdate(false);
    {
        ModalAnswerer answerer(press(QMessageBox::No, &notice));
        ASSERT_TRUE(check(HttpResponse::json(feed({entry("2.1")}))));
        EXPECT_EQ(answerer.answeredCount(), 1);
    }
    // The same Box is filled again, so this is the text of the second message.
    EXPECT_EQ(notice.text, QStringLiteral("<h3>Version 2.1 of Corvane AI Glossmere has been released!</h3>"));
}

TEST_F(UpdaterTest, UnreachableFeedShowsNothing)
{
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        // Port 0 lets the system choose a free port. The probe closes at the end of the scope, so
        // nothing should be listening there when the updater connects.
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    updater->setNotifyOnFinish(false);
    updater->setUrl(QStringLiteral("http://127.0.0.1:%1/update/update.json").arg(closedPort));
    // With an empty list of handlers, no message box is expected in this test.
    ModalAnswerer answerer(QList<ModalAnswerer::Handler>{});
    QSignalSpy finished(updater.get(), &Updater::checkingFinished);
    updater->checkForUpdates();
    ASSERT_TRUE(finished.wait(testutil::waitBound(5000)));
    // Leaves time for a box that would only appear after the signal.
    QTest::qWait(50);
    EXPECT_FALSE(updater->updateAvailable());
    EXPECT_EQ(finished[0][0].toString(), updater->url());
}

TEST_F(UpdaterTest, CustomAppcastHandsOverTheRawFeed)
{
    updater->setUseCustomAppcast(true);
    // 9.0 would be an offer in the normal mode, so the empty version below shows that the feed was
    // not evaluated.
    const QByteArray body = feed({entry("9.0")});
    QSignalSpy appcast(updater.get(), &Updater::appcastDownloaded);
    QSignalSpy finished(updater.get(), &Updater::checkingFinished);
    // Each signal adds its number, which shows that the feed is handed over before the end of the
    // check is reported.
    QList<int> order;
    QObject::connect(updater.get(), &Updater::appcastDownloaded, updater.get(), [&] { order.append(1); });
    QObject::connect(updater.get(), &Updater::checkingFinished, updater.get(), [&] { order.append(2); });
    ModalAnswerer answerer(QList<ModalAnswerer::Handler>{});
    ASSERT_TRUE(check(HttpResponse::json(body)));
    ASSERT_EQ(appcast.count(), 1);
    EXPECT_EQ(appcast[0][0].toString(), updater->url());
    // The body arrives byte for byte as the server sent it; reading it is left to whoever receives
    // the signal.
    EXPECT_EQ(appcast[0][1].toByteArray(), body);
    EXPECT_EQ(order, (QList<int>{1, 2}));
    EXPECT_TRUE(updater->latestVersion().isEmpty());
    EXPECT_FALSE(updater->updateAvailable());
}

} // namespace
