// The real program, started offscreen as a separate process: the single-instance guard, the
// status gate, the first update check, the window's position and the language restart.

#include "testhttpserver.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>

#include <csignal>
#include <iostream>
#include <memory>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

using testutil::HttpResponse;
using testutil::TestHttpServer;
using testutil::waitFor;

namespace {

// Generous for a sanitizer build on a busy machine; every wait ends as soon as it can.
constexpr int startTimeout = 30000;

// One "shown" line of the test build's log.
struct Shown
{
    qint64 pid = 0;
    int x = 0, y = 0, width = 0, height = 0;
};

bool alive(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

// A port on which nothing listens.
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

class Startup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        for (const char *folder : {"work", "runtime", "home", "data", "config", "cache"})
            ASSERT_TRUE(QDir(root.path()).mkpath(QLatin1String(folder)));
        QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        ASSERT_TRUE(feed.listen());
        feed.setHandler([](const testutil::HttpRequest &) { return HttpResponse::notFound(); });
        writeSettingsIni(feed.url(QStringLiteral("/update.json")).toString());

        environment = QProcessEnvironment::systemEnvironment();
        for (const QString &name : environment.keys()) {
            if (name.startsWith(QLatin1String("GLOSSMERE_TEST_")))
                environment.remove(name);
        }
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
        environment.insert(QStringLiteral("HOME"), path("home"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), path("cache"));
        environment.insert(QStringLiteral("GLOSSMERE_TEST_LOG"), path("shown.log"));
    }

    void TearDown() override
    {
        for (const auto &process : processes) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(testutil::waitBound(5000));
            }
        }
        for (const qint64 pid : detached) {
            if (alive(pid))
                ::kill(pid_t(pid), SIGKILL);
        }
        if (HasFailure()) {
            for (int i = 0; i < int(processes.size()); ++i) {
                QFile output(path(QStringLiteral("output%1.txt").arg(i)));
                if (output.open(QIODevice::ReadOnly))
                    std::cerr << "--- program " << i << ":\n" << output.readAll().toStdString();
            }
        }
    }

    QString path(const QString &name) const { return root.filePath(name); }

    void writeSettingsIni(const QString &feedUrl)
    {
        QSettings ini(path("work/Settings.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("checkupdate/url"), feedUrl);
    }

    // Starts the program in the working folder with its output in a file (a restarted
    // process inherits it and outlives its parent).
    QProcess *start(const QProcessEnvironment &env)
    {
        auto process = std::make_unique<QProcess>();
        process->setProgram(QStringLiteral(GLOSSMERE_PROGRAM));
        process->setWorkingDirectory(path("work"));
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->setStandardOutputFile(path(QStringLiteral("output%1.txt").arg(processes.size())));
        process->start();
        process->waitForStarted(testutil::waitBound(startTimeout));
        pids[process.get()] = process->processId();
        processes.push_back(std::move(process));
        return processes.back().get();
    }
    QProcess *start() { return start(environment); }

    QList<Shown> shownLines() const
    {
        QList<Shown> lines;
        QFile log(path("shown.log"));
        if (!log.open(QIODevice::ReadOnly))
            return lines;
        for (const QByteArray &line : log.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() == 6 && fields[0] == "shown")
                lines.append({fields[1].toLongLong(), fields[2].toInt(), fields[3].toInt(), fields[4].toInt(),
                              fields[5].toInt()});
        }
        return lines;
    }

    bool shownBy(const QProcess *process) const
    {
        for (const Shown &line : shownLines()) {
            if (line.pid == pids.value(process))
                return true;
        }
        return false;
    }

    bool waitShown(const QProcess *process)
    {
        return waitFor([&] { return shownBy(process) || process->state() == QProcess::NotRunning; },
                       startTimeout) &&
               shownBy(process);
    }

    static bool waitFinished(QProcess *process)
    {
        return waitFor([&] { return process->state() == QProcess::NotRunning; }, startTimeout);
    }

    static void expectCleanExit(QProcess *process)
    {
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), 0);
    }

    QTemporaryDir root;
    TestHttpServer feed;
    QProcessEnvironment environment;
    std::vector<std::unique_ptr<QProcess>> processes;
    QMap<const QProcess *, qint64> pids; // kept after the process ends
    std::vector<qint64> detached;
};

// A second start meets the running instance and ends with status 0 before any window; the
// first keeps running. The guard lives in the user's runtime folder.
TEST_F(Startup, SecondInstanceEndsAtOnce)
{
    QProcess *first = start();
    ASSERT_TRUE(waitShown(first));
    EXPECT_FALSE(QDir(path("runtime")).entryList({QStringLiteral("*.lock")}, QDir::Files).isEmpty());

    QProcess *second = start();
    ASSERT_TRUE(waitFinished(second));
    expectCleanExit(second);
    EXPECT_FALSE(shownBy(second));
    EXPECT_EQ(shownLines().size(), 1);
    EXPECT_EQ(first->state(), QProcess::Running);

    // Another user (another runtime folder) is not affected.
    QProcessEnvironment other = environment;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("runtime2")));
    QFile::setPermissions(path("runtime2"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    other.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime2"));
    QProcess *third = start(other);
    EXPECT_TRUE(waitShown(third));
}

// An instance killed without cleaning up leaves its lock file; the next start takes it over
// and then guards like the first did.
TEST_F(Startup, KilledInstanceDoesNotLockTheUserOut)
{
    QProcess *first = start();
    ASSERT_TRUE(waitShown(first));
    first->kill();
    ASSERT_TRUE(waitFinished(first));
    ASSERT_FALSE(QDir(path("runtime")).entryList({QStringLiteral("*.lock")}, QDir::Files).isEmpty());

    QProcess *second = start();
    ASSERT_TRUE(waitShown(second));

    QProcess *third = start();
    ASSERT_TRUE(waitFinished(third));
    expectCleanExit(third);
    EXPECT_FALSE(shownBy(third));
    EXPECT_EQ(second->state(), QProcess::Running);
}

// Only a well-formed refusal stops the program (status 0, no window); the query names the
// application. An unreachable or silent service lets it start once the short bound passes.
TEST_F(Startup, StatusGate)
{
    struct Case
    {
        const char *name;
        enum
        {
            Answer,
            Closed,
            Silent
        } service;
        QByteArray body;
        bool runs;
    };
    const Case cases[] = {
        {"refused", Case::Answer, R"({"code":200,"data":{"status":0}})", false},
        {"allowed", Case::Answer, R"({"code":200,"data":{"status":1}})", true},
        {"unreachable", Case::Closed, {}, true},
        {"silent", Case::Silent, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path("shown.log"));
        TestHttpServer status;
        ASSERT_TRUE(status.listen());
        status.setHandler([&](const testutil::HttpRequest &) {
            return c.service == Case::Silent ? HttpResponse::silent() : HttpResponse::json(c.body);
        });
        QProcessEnvironment env = environment;
        env.insert(QStringLiteral("GLOSSMERE_TEST_STATUS_URL"),
                   c.service == Case::Closed ? QStringLiteral("http://127.0.0.1:%1/").arg(closedPort())
                                             : status.baseAddress());
        env.insert(QStringLiteral("GLOSSMERE_TEST_STATUS_TIMEOUT_MS"), QStringLiteral("700"));

        QProcess *program = start(env);
        if (c.runs) {
            EXPECT_TRUE(waitShown(program));
            EXPECT_EQ(program->state(), QProcess::Running);
            program->kill();
            waitFinished(program);
        } else {
            ASSERT_TRUE(waitFinished(program));
            expectCleanExit(program);
            EXPECT_TRUE(shownLines().isEmpty());
            EXPECT_EQ(feed.requestCount(), 0);
        }
        if (c.service != Case::Closed) {
            ASSERT_EQ(status.requestCount(), 1);
            const testutil::HttpRequest request = status.requests().first();
            EXPECT_EQ(request.path, "/public/getAppStatus/");
            EXPECT_TRUE(request.query.startsWith("appName=Corvane%20AI%20Glossmere&appId="))
                << request.query.toStdString();
            EXPECT_TRUE(request.query.endsWith("&appChannel=1")) << request.query.toStdString();
        }
    }
}

// The feed of Settings.ini is asked for once, after the window was shown, while the
// program keeps running.
TEST_F(Startup, UpdateFeedRequestedOnceAfterShow)
{
    bool shownBeforeRequest = false;
    QProcess *program = nullptr;
    QObject::connect(&feed, &TestHttpServer::requestReceived,
                     [&] { shownBeforeRequest = program && shownBy(program); });
    program = start();
    ASSERT_TRUE(waitFor([&] { return feed.requestCount() > 0; }, startTimeout));
    EXPECT_TRUE(shownBeforeRequest);
    EXPECT_EQ(feed.requests().first().path, "/update.json");

    // A second request would follow within milliseconds.
    testutil::settle(500);
    EXPECT_EQ(feed.requestCount(), 1);
    EXPECT_EQ(program->state(), QProcess::Running);
}

// The program runs as the project's version: the feed is asked for with it in the user
// agent, and only a later release is offered (the test build logs each check's answer
// instead of asking the user).
TEST_F(Startup, RunsAsTheProjectVersionAndOffersOnlyLaterReleases)
{
    const struct
    {
        const char *latest;
        const char *offered;
    } cases[] = {{"1.0.1", "1"}, {"1.0.0", "0"}, {"0.9", "0"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.latest);
        QFile::remove(path("shown.log"));
        const QByteArray body = QStringLiteral(
                                    R"({"windows":[{"module-name":"Corvane AI Glossmere","channel":1,)"
                                    R"("latest-version":"%1","download-url":"https://downloads.example/setup.exe"}]})")
                                    .arg(QLatin1String(c.latest))
                                    .toUtf8();
        feed.setHandler([&](const testutil::HttpRequest &) { return HttpResponse::json(body); });
        const int requestsBefore = feed.requestCount();

        QProcess *program = start();
        QList<QByteArray> checked;
        ASSERT_TRUE(waitFor(
            [&] {
                QFile log(path("shown.log"));
                if (log.open(QIODevice::ReadOnly)) {
                    for (const QByteArray &line : log.readAll().split('\n')) {
                        if (line.startsWith("checked "))
                            checked = line.split(' ');
                    }
                }
                return !checked.isEmpty() || program->state() == QProcess::NotRunning;
            },
            startTimeout));
        ASSERT_EQ(checked.size(), 4) << checked.join(' ').toStdString();
        EXPECT_EQ(checked[1].toLongLong(), pids.value(program));
        EXPECT_EQ(checked[2], "1.0.0") << "the version the checker compares against";
        EXPECT_EQ(checked[3], c.offered);

        ASSERT_GT(feed.requestCount(), requestsBefore);
        EXPECT_TRUE(feed.requests().last().headers.value("user-agent").endsWith("/1.0.0"))
            << feed.requests().last().headers.value("user-agent").toStdString();
        program->kill();
        waitFinished(program);
    }
}

// The window is centred by the size of the available area alone, without its offset.
TEST_F(Startup, WindowCentredWithoutScreenOffset)
{
    QFile config(path("screens.json"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(R"({"screens": [{"name": "s", "x": 300, "y": 200, "width": 1920, "height": 1200,
                     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    config.close();
    QProcessEnvironment env = environment;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"),
               QStringLiteral("offscreen:configfile=") + config.fileName());

    QProcess *program = start(env);
    ASSERT_TRUE(waitShown(program));
    const Shown shown = shownLines().first();
    ASSERT_GT(shown.width, 0);
    EXPECT_EQ(shown.x, (1920 - shown.width) / 2);
    EXPECT_EQ(shown.y, (1200 - shown.height) / 2);
}

// The language restart: the program closes its window and ends with status 0, and the new
// process it started takes the guard and runs, even when the old one is slow to end (longer
// than a new instance waits for the guard).
TEST_F(Startup, LanguageRestartStartsARunningInstance)
{
    QProcessEnvironment env = environment;
    env.insert(QStringLiteral("GLOSSMERE_TEST_RESTART"), QStringLiteral("1500"));
    QProcess *first = start(env);
    ASSERT_TRUE(waitShown(first));
    const qint64 firstPid = pids.value(first);
    ASSERT_TRUE(waitFinished(first));
    expectCleanExit(first);

    ASSERT_TRUE(waitFor([&] { return shownLines().size() == 2; }, startTimeout));
    const qint64 restarted = shownLines().last().pid;
    detached.push_back(restarted);
    EXPECT_NE(restarted, firstPid);
    EXPECT_TRUE(alive(restarted));

    // It holds the guard: one more start ends at once.
    QProcess *another = start();
    ASSERT_TRUE(waitFinished(another));
    expectCleanExit(another);
    EXPECT_EQ(shownLines().size(), 2);
    EXPECT_TRUE(alive(restarted));
}

} // namespace
