#include "av1fixtures.h"
#include "decoderlimits.h"
#include "decoderpool.h"
#include "heiffixtures.h"
#include "imagefixtures.h"
#include "iqimagefileitem.h"
#include "iqimageplugins.h"
#include "pluginstestsupport.h"
#include "readverdicts.h"
#include "testutil.h"
#include "workerprocess.h"
#include "workertestsupport.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMutex>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using pluginstest::readFile;
using workertest::decodingWorker;
using workertest::LogCapture;
using workertest::processorSeconds;
using workertest::statusLine;
using workertest::workerTimes;

namespace {

class DecoderWorkers : public workertest::WorkerTest
{};

} // namespace

// Reads from many threads at once share the workers (one for each read under way, up to the
// cores) and each gives the pixels a read alone gives.
TEST_F(DecoderWorkers, ManyReadsAtOnceFromSeveralThreadsAllComplete)
{
    const QImage photo = pluginstest::photo(QSize(320, 240), false);
    const QStringList files{
        encodedHeic(photo, QStringLiteral("many.heic")),
        encodedHeic(pluginstest::photo(QSize(320, 240), true), QStringLiteral("alpha.heic")),
        encodedAvif(photo, QStringLiteral("many.avif"))};
    const QSize scaled(80, 60);
    const auto read = [](const QString &path, QSize size) {
        QImageReader reader(path);
        if (size.isValid())
            reader.setScaledSize(size);
        return reader.read();
    };
    QList<QImage> expected;
    for (const QString &path : files) {
        expected << read(path, QSize()) << read(path, scaled);
        ASSERT_EQ(expected[expected.size() - 2].size(), QSize(320, 240)) << path.toStdString();
        ASSERT_EQ(expected.last().size(), scaled) << path.toStdString();
    }
    DecoderPool::instance().resetPeakLoad();
    constexpr int threads = 16;
    constexpr int rounds = 3;
    std::atomic<int> wrong{0};
    std::atomic<int> done{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < threads; ++t) {
        readers.emplace_back([&, t] {
            for (int r = 0; r < rounds; ++r) {
                for (int f = 0; f < files.size(); ++f) {
                    const bool small = (t + r + f) % 2 == 1;
                    if (read(files[f], small ? scaled : QSize()) != expected[2 * f + (small ? 1 : 0)])
                        ++wrong;
                    ++done;
                }
            }
        });
    }
    for (std::thread &reader : readers)
        reader.join();
    EXPECT_EQ(done.load(), threads * rounds * int(files.size()));
    EXPECT_EQ(wrong.load(), 0);
    // As many kept for the next reads as ran at once, up to the most the pool keeps.
    EXPECT_EQ(int(DecoderPool::instance().workerPids().size()),
              std::min(DecoderPool::instance().load().peakReads, DecoderPool::instance().maxIdleWorkers()));
}

// A worker stopped while it decodes refuses that read; the next read gets a fresh worker.
TEST_F(DecoderWorkers, AWorkerStoppedInTheMiddleOfAReadRefusesItAndTheNextReadSucceeds)
{
    const QString slow = repeatedPictureSets(200000, QStringLiteral("stopped.heic"));
    const QString honest = encodedHeic(pluginstest::gradientImage(64, 48), QStringLiteral("after.heic"));
    LogCapture log;
    const std::map<qint64, double> before = workerTimes();
    std::atomic<bool> finished{false};
    bool read = true;
    std::thread reader([&] {
        read = !QImageReader(slow).read().isNull();
        finished = true;
    });
    const qint64 decoding = decodingWorker(before, finished);
    if (decoding > 0)
        ::kill(pid_t(decoding), SIGKILL);
    reader.join();
    ASSERT_GT(decoding, 0);
    EXPECT_FALSE(read);
    const QStringList said = log.linesAbout(slow);
    ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
    EXPECT_TRUE(said.first().contains(QStringLiteral("signal 9"))) << said.first().toStdString();
    const std::vector<qint64> left = DecoderPool::instance().workerPids();
    EXPECT_EQ(std::count(left.begin(), left.end(), decoding), 0);

    const QImage image = QImageReader(honest).read();
    EXPECT_EQ(image.size(), QSize(64, 48));
    EXPECT_EQ(IQImageFileItem(honest).thumbnail(QSize(32, 32)).size(), QSize(32, 24));

    // A worker killed from outside says nothing of the file: it is read again (and its worker
    // killed again).
    const qint64 requests = DecoderPool::instance().load().requests;
    finished = false;
    std::thread again([&] {
        QImageReader(slow).read();
        finished = true;
    });
    const qint64 redecoding = decodingWorker(workerTimes(), finished);
    if (redecoding > 0)
        ::kill(pid_t(redecoding), SIGKILL);
    again.join();
    EXPECT_GT(redecoding, 0);
    EXPECT_EQ(DecoderPool::instance().load().requests, requests + 1);
}

// A worker that stops working without ending (here stopped by a signal) is killed once it has
// spent no processor time for the stall time, long before the read's deadline, and the refusal
// says so; the next read gets a new worker.
TEST_F(DecoderWorkers, AWorkerThatStopsWorkingIsKilledWithinTheStallTime)
{
    const QString slow = repeatedPictureSets(200000, QStringLiteral("waiting.heic"));
    const QString honest =
        encodedHeic(pluginstest::gradientImage(64, 48), QStringLiteral("after-waiting.heic"));
    LogCapture log;
    const std::map<qint64, double> before = workerTimes();
    std::atomic<bool> finished{false};
    bool read = true;
    std::chrono::steady_clock::time_point ended;
    std::thread reader([&] {
        read = !QImageReader(slow).read().isNull();
        ended = std::chrono::steady_clock::now();
        finished = true;
    });
    const qint64 decoding = decodingWorker(before, finished);
    const auto stopped = std::chrono::steady_clock::now();
    if (decoding > 0)
        ::kill(pid_t(decoding), SIGSTOP);
    reader.join();
    ASSERT_GT(decoding, 0);
    EXPECT_FALSE(read);
    const QStringList said = log.linesAbout(slow);
    ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
    EXPECT_TRUE(said.first().endsWith(
        QStringLiteral("the decoder stopped working: it spent no processor time for 3 s")))
        << said.first().toStdString();
    const double seconds = std::chrono::duration<double>(ended - stopped).count();
    EXPECT_GE(seconds, DecoderPool::stallMs / 1000.0 - 0.05);
    EXPECT_LT(seconds, DecoderPool::stallMs / 1000.0 + testutil::waitBound(2000) / 1000.0);
    const std::vector<qint64> left = DecoderPool::instance().workerPids();
    EXPECT_EQ(std::count(left.begin(), left.end(), decoding), 0);

    EXPECT_EQ(QImageReader(honest).read().size(), QSize(64, 48));
}

// A worker that died while idle, as the kernel's out-of-memory killer ends the largest process,
// is not handed the next read: every read after such a death reads, through the reader and the
// thumbnail path, and none is logged as not read.
TEST_F(DecoderWorkers, AWorkerKilledWhileIdleIsReplaced)
{
    const QString heic = encodedHeic(pluginstest::gradientImage(64, 48), QStringLiteral("idle.heic"));
    const QString avif = encodedAvif(pluginstest::gradientImage(64, 48), QStringLiteral("idle.avif"));
    LogCapture log;
    int read = 0;
    for (int round = 0; round < 10; ++round) {
        for (const QString &path : {heic, avif}) {
            // Idle workers killed, some reaped by the kernel by the time of the read, some not.
            for (const qint64 pid : DecoderPool::instance().workerPids())
                ::kill(pid_t(pid), SIGKILL);
            if (round % 2 == 1)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            QImageReader reader(path);
            read += reader.read().size() == QSize(64, 48) ? 1 : 0;
            for (const qint64 pid : DecoderPool::instance().workerPids())
                ::kill(pid_t(pid), SIGKILL);
            read += IQImageFileItem(path).thumbnail(QSize(32, 32)).size() == QSize(32, 24) ? 1 : 0;
        }
    }
    EXPECT_EQ(read, 40);
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
}

// A read that finds every worker busy gets one of its own at once: a small file reads while
// as many slow files as the pool keeps workers are still decoding.
TEST_F(DecoderWorkers, AReadWhileEveryWorkerIsBusyStartsAtOnce)
{
    const int busy = DecoderPool::instance().maxIdleWorkers();
    const QString source = repeatedPictureSets(200000, QStringLiteral("busy.heic"));
    const QByteArray slow = readFile(source);
    const QString honest = encodedHeic(pluginstest::gradientImage(64, 48), QStringLiteral("between.heic"));
    const std::map<qint64, double> before = workerTimes();
    std::atomic<int> finished{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < busy; ++i) {
        const QString path = written(QStringLiteral("busy-%1.heic").arg(i), slow);
        readers.emplace_back([&, path] {
            QImageReader(path).read();
            ++finished;
        });
    }
    // Every slow read under way in a worker of its own.
    const auto start = std::chrono::steady_clock::now();
    std::vector<qint64> decoding;
    while (int(decoding.size()) < busy && finished == 0 &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
        decoding.clear();
        for (const qint64 pid : DecoderPool::instance().workerPids()) {
            const auto known = before.find(pid);
            if (processorSeconds(pid) > (known == before.end() ? 0.0 : known->second) + 0.2)
                decoding.push_back(pid);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const QSize size = QImageReader(honest).read().size();
    const int finishedFirst = finished;
    for (const qint64 pid : decoding)
        ::kill(pid_t(pid), SIGKILL);
    for (std::thread &reader : readers)
        reader.join();
    EXPECT_EQ(int(decoding.size()), busy);
    EXPECT_EQ(size, QSize(64, 48));
    EXPECT_EQ(finishedFirst, 0);
}

// Reads whose allowances add up to more than the pool's memory budget wait for each other and
// then all complete; one read is always admitted.
TEST_F(DecoderWorkers, ReadsBeyondTheMemoryBudgetWaitAndComplete)
{
    const QString heic = encodedHeic(pluginstest::gradientImage(320, 240), QStringLiteral("budget.heic"));
    DecoderPool &pool = DecoderPool::instance();
    const qint64 budget = pool.memoryBudget();
    EXPECT_GE(budget, WorkerProcess::physicalMemory() / 2 - 1);
    const QImage expected = QImageReader(heic).read();
    ASSERT_EQ(expected.size(), QSize(320, 240));
    // Room for one read at a time, in the sanitized workers of these tests.
    pool.setMemoryBudget(DecoderLimits::forSanitizedWorker(
                             DecoderLimits::read(ImageDecoding::Codec::Heif, {QSize(320, 240)}, 0))
                             .bytes *
                         3 / 2);
    pool.resetPeakLoad();
    std::atomic<int> same{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 6; ++i)
        readers.emplace_back([&] { same += QImageReader(heic).read() == expected ? 1 : 0; });
    for (std::thread &reader : readers)
        reader.join();
    const DecoderPool::Load load = pool.load();
    pool.setMemoryBudget(budget);
    EXPECT_EQ(same.load(), 6);
    EXPECT_EQ(load.peakReads, 1);
    EXPECT_EQ(load.reads, 0);
    EXPECT_EQ(load.bytes, 0);
    // With the budget back, reads run side by side again.
    pool.resetPeakLoad();
    readers.clear();
    for (int i = 0; i < 6; ++i)
        readers.emplace_back([&] { same += QImageReader(heic).read() == expected ? 1 : 0; });
    for (std::thread &reader : readers)
        reader.join();
    EXPECT_EQ(same.load(), 12);
    EXPECT_GT(pool.load().peakReads, 1);
}

// What a worker found of a file is asked once for the program's run: a file refused at its
// probe costs one request however many readers and thumbnails ask, in a file or in memory; a
// file changed since is asked afresh.
TEST_F(DecoderWorkers, AFileIsProbedOnceAndAChangedFileAfresh)
{
    QByteArray heic = readFile(encodedHeic(pluginstest::gradientImage(72, 48), QStringLiteral("once.heic")));
    const QByteArray broken = heic.left(heic.size() / 2);
    const QString path = written(QStringLiteral("refused-once.heic"), broken);
    DecoderPool &pool = DecoderPool::instance();
    LogCapture log;
    const auto requestsFor = [&](const std::function<void()> &reads) {
        const qint64 before = pool.load().requests;
        reads();
        return pool.load().requests - before;
    };
    EXPECT_EQ(requestsFor([&] {
                  for (int i = 0; i < 3; ++i) {
                      QImageReader reader(path);
                      EXPECT_FALSE(reader.size().isValid());
                      EXPECT_TRUE(reader.read().isNull());
                      EXPECT_TRUE(IQImageFileItem(path).thumbnail(QSize(32, 32)).isNull());
                  }
              }),
              1);
    EXPECT_EQ(requestsFor([&] {
                  for (int i = 0; i < 3; ++i) {
                      QBuffer buffer;
                      buffer.setData(broken);
                      ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
                      EXPECT_TRUE(QImageReader(&buffer, "heic").read().isNull());
                  }
              }),
              1);
    EXPECT_EQ(log.linesAbout(path).size(), 1);

    // The same name with other contents reads; an honest file's probe is asked once too.
    written(QStringLiteral("refused-once.heic"), heic);
    EXPECT_EQ(requestsFor([&] {
                  for (int i = 0; i < 3; ++i) {
                      QImageReader reader(path);
                      EXPECT_EQ(reader.size(), QSize(72, 48));
                      EXPECT_EQ(reader.read().size(), QSize(72, 48));
                  }
              }),
              4);
    EXPECT_EQ(log.linesAbout(path).size(), 1);
}

// A decoder that does not start is tried once, not again for every handler: here one that
// never says it is ready, stopped when it has done nothing for the stall time.
TEST_F(DecoderWorkers, ADecoderThatDoesNotStartIsNotStartedForEveryHandler)
{
    const QString heic = encodedHeic(pluginstest::gradientImage(64, 48), QStringLiteral("unstarted.heic"));
    QDir(dir.path()).mkdir(QStringLiteral("fake"));
    const QString fake =
        dir.filePath(QStringLiteral("fake/") + QString::fromLatin1(DecoderPool::programName()));
    written(QStringLiteral("fake/") + QString::fromLatin1(DecoderPool::programName()),
            "#!/bin/sh\nexec sleep 60\n");
    ASSERT_TRUE(QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray real = qgetenv("GLOSSMERE_DECODER_DIR");
    qputenv("GLOSSMERE_DECODER_DIR", QFile::encodeName(dir.filePath(QStringLiteral("fake"))));
    ASSERT_EQ(DecoderPool::findProgram(), QFileInfo(fake).absoluteFilePath());
    for (const qint64 pid : DecoderPool::instance().workerPids())
        ::kill(pid_t(pid), SIGKILL);
    LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(QImageReader(heic).read().isNull());
    const double first = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto again = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(QImageReader(heic).read().isNull());
        EXPECT_TRUE(IQImageFileItem(heic).thumbnail(QSize(32, 32)).isNull());
    }
    const double rest = std::chrono::duration<double>(std::chrono::steady_clock::now() - again).count();
    qputenv("GLOSSMERE_DECODER_DIR", real);
    EXPECT_GE(first, DecoderPool::stallMs / 1000.0 - 0.05);
    EXPECT_LT(rest, 1.0);
    const QStringList said = log.linesAbout(heic);
    ASSERT_EQ(said.size(), 1) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(said.first().contains(QStringLiteral("did not start: it stopped working")))
        << said.first().toStdString();
    // The real decoder, found again, reads the file afresh: a failure to start says nothing of it.
    EXPECT_EQ(QImageReader(heic).read().size(), QSize(64, 48));
}

// A worker taken over by a file may answer anything: what the program does not get as it asked
// is refused before a page of it is mapped, and the refusal says so.
TEST_F(DecoderWorkers, AnswersBeyondWhatWasAskedAreRefused)
{
    const QByteArray heic =
        readFile(encodedHeic(pluginstest::gradientImage(64, 48), QStringLiteral("told.heic")));
    const QByteArray real = qgetenv("GLOSSMERE_DECODER_DIR");
    qputenv("GLOSSMERE_DECODER_DIR", GLOSSMERE_FAKE_DECODER_DIR);
    const auto dropWorkers = [] {
        for (const qint64 pid : DecoderPool::instance().workerPids())
            ::kill(pid_t(pid), SIGKILL);
    };
    struct Case
    {
        const char *mode;
        QSize scaled; // invalid for a full read
    };
    const Case cases[] = {
        {"garbled-taken", QSize()},
        {"wide-pixels", QSize()},
        // Pixels of 400 x 300, more than twice as wide as asked.
        {"full-for-scaled", QSize(150, 150)},
    };
    LogCapture log;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        dropWorkers();
        qputenv("GLOSSMERE_FAKE_DECODER", c.mode);
        const QString path = written(QStringLiteral("told-%1.heic").arg(QLatin1String(c.mode)), heic);
        QImageReader reader(path);
        if (c.scaled.isValid())
            reader.setScaledSize(c.scaled);
        EXPECT_TRUE(reader.read().isNull());
        const QStringList said = log.linesAbout(path);
        ASSERT_EQ(said.size(), 1) << log.lines().join('\n').toStdString();
        EXPECT_TRUE(said.first().endsWith(QStringLiteral("the decoder answered nonsense")))
            << said.first().toStdString();
    }
    // A refused read is asked once, however often the file is read at that size; another size
    // is asked afresh.
    dropWorkers();
    qputenv("GLOSSMERE_FAKE_DECODER", "refused-read");
    const QString refused = written(QStringLiteral("told-refused.heic"), heic);
    const qint64 before = DecoderPool::instance().load().requests;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(QImageReader(refused).read().isNull());
    EXPECT_EQ(DecoderPool::instance().load().requests, before + 2); // the probe and one read
    QImageReader scaled(refused);
    scaled.setScaledSize(QSize(40, 30));
    EXPECT_TRUE(scaled.read().isNull());
    EXPECT_EQ(DecoderPool::instance().load().requests, before + 3);
    EXPECT_EQ(log.linesAbout(refused).size(), 1);

    dropWorkers();
    qunsetenv("GLOSSMERE_FAKE_DECODER");
    qputenv("GLOSSMERE_DECODER_DIR", real);
    EXPECT_EQ(QImageReader(written(QStringLiteral("told-afterwards.heic"), heic)).read().size(),
              QSize(64, 48));
}

// A device is read from where it stands, as Qt's readers do: a file after bytes of another
// kind, or one held in memory.
TEST_F(DecoderWorkers, ADeviceIsReadFromWhereItStands)
{
    const QByteArray heic =
        readFile(encodedHeic(pluginstest::gradientImage(64, 48), QStringLiteral("plain.heic")));
    const QImage expected = QImageReader(written(QStringLiteral("plain-copy.heic"), heic)).read();
    ASSERT_EQ(expected.size(), QSize(64, 48));
    for (const int offset : {0, 1, 100}) {
        SCOPED_TRACE(offset);
        const QByteArray data = QByteArray(offset, 'x') + heic;
        QFile file(written(QStringLiteral("after-%1.heic").arg(offset), data));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_TRUE(file.seek(offset));
        QImageReader fromFile(&file, "heic");
        EXPECT_EQ(fromFile.read(), expected);
        QBuffer buffer;
        buffer.setData(data);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        ASSERT_TRUE(buffer.seek(offset));
        QImageReader fromMemory(&buffer, "heic");
        EXPECT_EQ(fromMemory.read(), expected);
    }
}

// Workers run without what they do not need: the filter, no new privileges, no core files, and
// are the first the kernel takes when memory runs out.
TEST_F(DecoderWorkers, WorkersGiveUpWhatTheyDoNotNeed)
{
    const QString path = encodedHeic(pluginstest::gradientImage(64, 48), QStringLiteral("restricted.heic"));
    ASSERT_EQ(QImageReader(path).read().size(), QSize(64, 48));
    const std::vector<qint64> pids = DecoderPool::instance().workerPids();
    ASSERT_FALSE(pids.empty());
    for (const qint64 pid : pids) {
        EXPECT_EQ(statusLine(pid, "Seccomp:"), QStringLiteral("2")) << pid;
        EXPECT_EQ(statusLine(pid, "NoNewPrivs:"), QStringLiteral("1")) << pid;
        EXPECT_EQ(statusLine(pid, "PPid:"), QString::number(getpid())) << pid;
        QFile score(QStringLiteral("/proc/%1/oom_score_adj").arg(pid));
        ASSERT_TRUE(score.open(QIODevice::ReadOnly));
        EXPECT_EQ(score.readAll().trimmed(), QByteArray("1000")) << pid;
        rlimit core{};
        ASSERT_EQ(prlimit(pid_t(pid), RLIMIT_CORE, nullptr, &core), 0);
        EXPECT_EQ(core.rlim_cur, 0u);
    }
}

// What the restrictions leave a worker: threads and its limits read, no files opened, no sockets,
// no programs, no processes, no limits raised.
TEST_F(DecoderWorkers, ARestrictedWorkerOpensNoFilesSocketsOrPrograms)
{
    const pid_t parent = getpid();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QString why;
        if (!WorkerProcess::restrictWorker(parent, &why))
            _exit(10);
        if (open("/etc/hostname", O_RDONLY) >= 0 || errno != EPERM)
            _exit(11);
        if (socket(AF_INET, SOCK_STREAM, 0) >= 0)
            _exit(12);
        // A program that starts ends the child with 1.
        char *const arguments[] = {const_cast<char *>("/bin/false"), nullptr};
        execv("/bin/false", arguments);
        if (fork() >= 0)
            _exit(14);
        rlimit space{};
        if (getrlimit(RLIMIT_AS, &space) != 0)
            _exit(15);
        space.rlim_cur = space.rlim_cur == RLIM_INFINITY ? RLIM_INFINITY : space.rlim_cur + 1;
        if (setrlimit(RLIMIT_CPU, &space) == 0)
            _exit(16);
        std::atomic<int> ran{0};
        std::thread([&] { ran = 1; }).join();
        _exit(ran == 1 ? 0 : 17);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1 started a program, 10 not restricted, 11 opened a file, 12 made "
           "a socket, 14 forked, 15 read no limit, 16 raised a limit, 17 no thread";
}

// A file that is not read is said once, with the file and the reason, however many readers
// try it; a file that reads says nothing.
TEST_F(DecoderWorkers, EveryRefusalIsLoggedOnceWithItsReason)
{
    QByteArray heic = readFile(encodedHeic(pluginstest::gradientImage(64, 48), QStringLiteral("whole.heic")));
    QByteArray avif = readFile(encodedAvif(pluginstest::gradientImage(64, 48), QStringLiteral("whole.avif")));
    const QString honest = written(QStringLiteral("honest.heic"), heic);
    heic.truncate(heic.size() / 2);
    avif.truncate(avif.size() / 2);
    const QString brokenHeic = written(QStringLiteral("broken.heic"), heic);
    const QString brokenAvif = written(QStringLiteral("broken.avif"), avif);
    LogCapture log;
    for (int i = 0; i < 2; ++i) {
        for (const QString &path : {brokenHeic, brokenAvif, honest}) {
            QImageReader reader(path);
            reader.size();
            reader.read();
            IQImageFileItem(path).thumbnail(QSize(32, 32));
        }
    }
    for (const QString &path : {brokenHeic, brokenAvif}) {
        const QStringList said = log.linesAbout(path);
        ASSERT_EQ(said.size(), 1) << log.lines().join('\n').toStdString();
        EXPECT_TRUE(said.first().startsWith(path + QStringLiteral(" is not read: ")))
            << said.first().toStdString();
        EXPECT_GT(said.first().size(), path.size() + 20) << said.first().toStdString();
    }
    EXPECT_TRUE(log.linesAbout(honest).isEmpty());

    // A file in memory is named by its size and the start of its SHA-1.
    QBuffer buffer;
    buffer.setData(heic);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QImageReader(&buffer, "heic").read().isNull());
    const QString name = QStringLiteral("An image in memory (%1 bytes, SHA-1 %2)")
                             .arg(heic.size())
                             .arg(QString::fromLatin1(
                                 QCryptographicHash::hash(heic, QCryptographicHash::Sha1).toHex().left(12)));
    EXPECT_EQ(log.linesAbout(name).size(), 1) << log.lines().join('\n').toStdString();
}

// The verdicts kept are those of the files seen last: past the most, the first are forgotten.
TEST(ReadVerdicts, TheFirstFilesAreForgottenPastTheMost)
{
    ReadVerdicts &verdicts = ReadVerdicts::instance();
    const auto file = [](int i) { return QByteArray("forgotten:") + QByteArray::number(i); };
    for (int i = 0; i <= ReadVerdicts::maxFiles; ++i)
        verdicts.setUnreadable(file(i), QStringLiteral("refused %1").arg(i));
    EXPECT_FALSE(verdicts.probe(file(0)).known);
    for (const int kept : {1, ReadVerdicts::maxFiles}) {
        const ReadVerdicts::Probe probe = verdicts.probe(file(kept));
        EXPECT_TRUE(probe.known && !probe.readable) << kept;
        EXPECT_EQ(probe.reason, QStringLiteral("refused %1").arg(kept));
    }
}
