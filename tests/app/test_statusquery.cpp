#include "iqidentity.h"
#include "iqlanguagetable.h"
#include "orbenv.h"
#include "orbonline.h"
#include "testhttpserver.h"
#include "testutil.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace {

using testutil::HttpResponse;

const QByteArray statusPath = "/public/getAppStatus/";
const QByteArray refusal = R"({"code":200,"data":{"status":0}})";

class StatusQuery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        online()->setServiceAddress(server.baseAddress());
        online()->setTransferTimeout(5000);
        online()->setOverallTimeout(10000);
    }

    OrbOnline *online() const { return env.online(); }

    // Answers the query with the response and returns whether the program may run.
    bool runsWith(const HttpResponse &response)
    {
        server.setResponse(statusPath, response);
        return online()->checkAppStatus();
    }

    OrbEnv env{glossmereProductIndex, productDisplayName(), 1, webLanguageCodes()};
    testutil::TestHttpServer server;
};

TEST_F(StatusQuery, OnlyTheBodyDecides)
{
    struct Case
    {
        const char *body;
        int httpStatus;
        bool runs;
    };
    const Case cases[] = {
        {R"({"code":200,"data":{"status":1}})", 200, true},
        {R"({"code":200,"data":{"status":0}})", 200, false},
        {R"({"code":200,"data":{"status":2}})", 200, false},
        {R"({"code":200,"data":{"status":1.5}})", 200, false},
        {R"({"code":200,"data":{"reason":"expired"}})", 200, false},
        {R"({"code":200,"data":{"status":"1"}})", 200, false},
        {R"({"code":200,"data":{}})", 200, true},
        {R"({"code":200})", 200, true},
        {R"({"code":200,"data":[{"status":0}]})", 200, true},
        {R"({"code":500,"data":{"status":0}})", 200, true},
        {R"({"code":"200","data":{"status":0}})", 200, true},
        {R"({"data":{"status":0}})", 200, true},
        {R"({})", 200, true},
        {R"([{"code":200,"data":{"status":0}}])", 200, true},
        {"", 200, true},
        {"service temporarily unavailable", 200, true},
        {R"({"code":200,"data":{"status":0})", 200, true},
        // The HTTP status is not looked at.
        {R"({"code":200,"data":{"status":0}})", 503, false},
        {R"({"code":200,"data":{"status":1}})", 404, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.body) + " / HTTP " + std::to_string(c.httpStatus));
        EXPECT_EQ(runsWith(HttpResponse::json(c.body, c.httpStatus)), c.runs);
    }
    EXPECT_EQ(server.requestCount(), int(std::size(cases)));
}

TEST_F(StatusQuery, RequestNamesTheApplicationIdentifierAndChannel)
{
    const QString id = OrbOnline::applicationId(glossmereProductIndex);
    ASSERT_FALSE(id.isEmpty());
    const QByteArray encodedId = QUrl::toPercentEncoding(id);

    EXPECT_TRUE(runsWith(HttpResponse::json(R"({"code":200,"data":{"status":1}})")));
    EXPECT_TRUE(online()->queryAppStatus(QStringLiteral("A&b=c d"), 3));

    const QList<testutil::HttpRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, statusPath);
    EXPECT_EQ(requests[0].query, "appName=Corvane%20AI%20Glossmere&appId=" + encodedId + "&appChannel=1");
    EXPECT_EQ(requests[0].version, "HTTP/1.1");
    EXPECT_FALSE(requests[0].hasHeader("upgrade"));
    EXPECT_FALSE(requests[0].hasHeader("http2-settings"));
    // A name cannot add query fields of its own.
    EXPECT_EQ(requests[1].query, "appName=A%26b%3Dc%20d&appId=" + encodedId + "&appChannel=3");

    // Nothing of the query outlives the call.
    EXPECT_TRUE(online()->findChildren<QNetworkAccessManager *>().isEmpty());
}

TEST_F(StatusQuery, TransportsOfTheAnswer)
{
    server.setResponse("/moved", HttpResponse::json(refusal));
    HttpResponse slow = HttpResponse::json(refusal);
    slow.delayMs = 300;
    struct Case
    {
        const char *name;
        HttpResponse response;
        bool runs;
    };
    const Case cases[] = {
        {"chunked without length", HttpResponse::chunked(refusal, 5), false},
        {"redirected", HttpResponse::redirect(server.url(QStringLiteral("/moved")).toEncoded()), false},
        {"slow", slow, false},
        {"closed without an answer", HttpResponse::closed(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runsWith(c.response), c.runs);
    }
}

TEST_F(StatusQuery, OverlongAnswerIsNoAnswer)
{
    // A refusal padded past the longest answer read is not obeyed, however it is framed;
    // one just inside it is.
    auto padded = [](qsizetype size) {
        QByteArray body = R"({"code":200,"data":{"status":0},"pad":")";
        const QByteArray end = "\"}";
        body += QByteArray(size - body.size() - end.size(), 'x') + end;
        return body;
    };
    const QByteArray longest = padded(OrbOnline::maxAnswerBytes);
    const QByteArray overlong = padded(4 * 1024 * 1024);
    ASSERT_EQ(longest.size(), OrbOnline::maxAnswerBytes);
    struct Case
    {
        const char *name;
        HttpResponse response;
        bool runs;
    };
    const Case cases[] = {
        {"longest, with length", HttpResponse::json(longest), false},
        {"longest, chunked", HttpResponse::chunked(longest, 4096), false},
        {"one byte more, with length", HttpResponse::json(padded(OrbOnline::maxAnswerBytes + 1)), true},
        {"overlong, with length", HttpResponse::json(overlong), true},
        {"overlong, without length", HttpResponse::unframed(overlong), true},
        {"overlong, chunked", HttpResponse::chunked(overlong, 65536), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runsWith(c.response), c.runs);
    }
}

TEST_F(StatusQuery, UnreachableServiceLetsTheProgramRunAtOnce)
{
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    online()->setServiceAddress(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort));
    // Time-outs far beyond the bound below: ending within it means nothing was waited for.
    online()->setTransferTimeout(600000);
    online()->setOverallTimeout(600000);
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(online()->checkAppStatus());
    EXPECT_LT(clock.elapsed(), testutil::waitBound(4000));
}

TEST_F(StatusQuery, EmptyServiceAddressSendsNothing)
{
    online()->setServiceAddress(QString());
    server.setResponse(statusPath, HttpResponse::json(refusal));
    EXPECT_TRUE(online()->checkAppStatus());
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(StatusQuery, SilentPeerEndsAfterTheTransferTimeout)
{
    online()->setTransferTimeout(300);
    // The overall bound lies far beyond the bound below, so only the transfer time-out ends it in time.
    online()->setOverallTimeout(600000);
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(runsWith(HttpResponse::silent()));
    const qint64 elapsed = clock.elapsed();
    EXPECT_GE(elapsed, 250);
    EXPECT_LT(elapsed, testutil::waitBound(5000));
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(StatusQuery, TricklingPeerIsCutByTheOverallBound)
{
    // Each byte is progress, so the no-progress time-out never fires; the whole refusal
    // would take over three seconds to arrive. The gaps of 100 ms stay well under the
    // no-progress time-out even when a busy machine delays the event loop.
    online()->setTransferTimeout(500);
    online()->setOverallTimeout(1200);
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(runsWith(HttpResponse::trickle(refusal, 100)));
    const qint64 elapsed = clock.elapsed();
    EXPECT_GE(elapsed, 1100); // a coarse timer may fire up to 5 % early
    EXPECT_LT(elapsed, testutil::waitBound(2500));
}

TEST_F(StatusQuery, HttpsChecksTheCertificate)
{
    QSslCertificate certificate;
    QSslKey key;
    if (!testutil::TestHttpServer::makeSelfSignedCertificate(&certificate, &key))
        GTEST_SKIP() << "no TLS backend or openssl tool";
    testutil::TestHttpServer tlsServer;
    ASSERT_TRUE(tlsServer.listenTls(certificate, key));
    tlsServer.setResponse(statusPath, HttpResponse::json(refusal));
    online()->setServiceAddress(tlsServer.baseAddress());

    // An untrusted certificate ends the query before any request is sent: the program runs.
    EXPECT_TRUE(online()->checkAppStatus());
    EXPECT_EQ(tlsServer.requestCount(), 0);

    // Once the certificate is trusted the same refusal arrives and is obeyed.
    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = saved;
    trusting.addCaCertificate(certificate);
    QSslConfiguration::setDefaultConfiguration(trusting);
    const bool runs = online()->checkAppStatus();
    QSslConfiguration::setDefaultConfiguration(saved);
    EXPECT_FALSE(runs);
    EXPECT_EQ(tlsServer.requestCount(), 1);
}

} // namespace
