/*
 * Drives a Downloader against HTTP servers on the local machine and checks what it leaves on disk,
 * shows in its window and boxes, and reports through downloadFinished. The fixture points the
 * downloader at a temporary folder and replaces its start and quit functions with recorders, so no
 * installer runs and the test process stays alive. A typical test sets the server's responses,
 * creates a ModalAnswerer for the boxes it expects, calls startDownload and then waits, because
 * the transfer advances only while events are processed. The answerer has to exist before the box
 * opens, and it has to outlive the last box it answers.
 */
#include "downloader.h"
#include "modalanswerer.h"
#include "testhttpserver.h"
#include "testutil.h"
#include "updatetesthelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using testutil::HttpResponse;
using testutil::ModalAnswerer;
using updatetest::Box;
using updatetest::press;

// Handed to setUrlId and expected back as the first argument of downloadFinished. The installers
// themselves come from the test servers.
const QString feedAddress = QStringLiteral("https://updates.example/update/update.json");
// Main text of the error box for a failed transfer, a refused installer and one that would not
// start. A write failure has its own text, see FullDiskIsAFailure.
const QString errorText = QStringLiteral("Cannot execute downloaded package!");

HttpResponse binary(const QByteArray &body)
{
    HttpResponse response;
    response.headers = {{"Content-Type", "application/octet-stream"}};
    response.body = body;
    return response;
}

// A file that cannot be opened reads as empty, so comparing with a non-empty body also fails when
// the file is missing. Absence itself is checked with QFileInfo::exists.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// WriteOnly truncates, so existing content is replaced. A short write counts as failure, because
// write() then returns fewer bytes than data holds.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

class DownloaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(server.listen());
        // A modal downloader window would itself count as Qt's active modal widget, yet settle()
        // waits until there is none while this window stays open. Qt applies a change of modality
        // when a window is next shown, so it is set before any download.
        downloader.setWindowModality(Qt::NonModal);
        downloader.setDownloadDir(folder.path());
        downloader.setPublicKey(key.publicKey);
        downloader.setUrlId(feedAddress);
        // The return value tells the downloader whether the program started. startSucceeds is read
        // at call time, so a test can change it after SetUp. The program is recorded in either
        // case.
        downloader.setStartFunction([this](const QString &program) {
            started.append(program);
            return startSucceeds;
        });
        downloader.setQuitFunction([this] { ++quits; });
    }

    // The installer at path, and its signature beside it when one is given.
    void serve(const QByteArray &path, const HttpResponse &installer,
               const QByteArray &signature = QByteArray())
    {
        server.setResponse(path, installer);
        // Only a null signature is skipped, and a .sig response set earlier then stays in place. A
        // test that reuses a path has to reset that response itself.
        if (!signature.isNull())
            server.setResponse(path + ".sig", binary(signature));
    }

    // Looks the child up by object name. An unknown name gives a null pointer, which the callers
    // dereference, so renaming a widget in the window breaks these tests.
    QLabel *label(const char *name) const { return downloader.findChild<QLabel *>(QLatin1String(name)); }
    QPushButton *button(const char *name) const
    {
        return downloader.findChild<QPushButton *>(QLatin1String(name));
    }
    QString inFolder(const QString &name) const { return folder.filePath(name); }
    // Counts over the whole life of the server, adding each comparison as 0 or 1. Tests that loop
    // over cases compare the count before and after.
    int requestsFor(const QByteArray &path) const
    {
        int count = 0;
        for (const testutil::HttpRequest &request : server.requests())
            count += request.path == path;
        return count;
    }

    // Waits until the answerer has answered count boxes and none is open.
    bool settle(const ModalAnswerer &answerer, int count)
    {
        // An answered box may still be closing, so the second wait follows the first. If too few
        // boxes were answered, the result is false without the second wait.
        return testutil::waitFor([&] { return answerer.answeredCount() >= count; }) &&
               updatetest::waitForNoModal();
    }

    // Members are built in this order and destroyed in reverse. The downloader therefore goes
    // before the server and the folder it uses, and the spy can connect to a downloader that
    // already exists.
    updatetest::SigningKey key = updatetest::SigningKey::generate();
    QTemporaryDir folder;
    testutil::TestHttpServer server;
    // Collects the addresses opened for the user. After a refused installer the download folder is
    // expected here.
    updatetest::UrlCatcher opened;
    Downloader downloader;
    QSignalSpy finishedSpy{&downloader, &Downloader::downloadFinished};
    QStringList started;
    bool startSucceeds = true;
    int quits = 0;
};

TEST(DownloaderTexts, SizesAndRemainingTime)
{
    // Sizes are cut down to whole units, not rounded: 1048575 bytes are 1023.99 KB and give "1023
    // KB". MB is the largest unit, so 5 * 2^40 bytes become 5 * 1048576 = 5242880 MB, which also
    // shows that the byte count is handled in 64 bits.
    const struct
    {
        qint64 bytes;
        const char *text;
    } sizes[] = {
        {0, "0 bytes"},
        {1023, "1023 bytes"},
        {1024, "1 KB"},
        {1048575, "1023 KB"},
        {1048576, "1 MB"},
        {10 * 1048576 + 1048575, "10 MB"},
        {5LL << 40, "5242880 MB"},
    };
    for (const auto &c : sizes)
        EXPECT_EQ(Downloader::sizeText(c.bytes), QLatin1String(c.text)) << c.bytes;

    // A unit changes only above its limit: 60 stays in seconds and 61 gives minutes, 7200 stays in
    // minutes and 7201 gives hours. Within a unit the value is rounded: 9000 / 3600 = 2.5 gives 3
    // hours, 89 / 60 = 1.48 gives 1 minute. Zero, negative and NaN input give the lowest text, "1
    // second". Huge and infinite input share one capped text, which is what 10^12 seconds come to:
    // 10^12 / 3600 = 277777777.8.
    const struct
    {
        double seconds;
        const char *text;
    } times[] = {
        {7200, "120 minutes"},
        {7201, "about 2 hours"},
        {9000, "about 3 hours"},
        {90, "2 minutes"},
        {89, "1 minute"},
        {61, "1 minute"},
        {60, "60 seconds"},
        {2, "2 seconds"},
        {1.4, "1 second"},
        {0, "1 second"},
        {-5, "1 second"},
        // A rate near zero gives an absurd estimate, never an overflow.
        {1e300, "about 277777778 hours"},
        {std::numeric_limits<double>::infinity(), "about 277777778 hours"},
        {std::numeric_limits<double>::quiet_NaN(), "1 second"},
    };
    for (const auto &c : times)
        EXPECT_EQ(Downloader::timeRemainingText(c.seconds), QLatin1String(c.text)) << c.seconds;
}

TEST_F(DownloaderTest, SizeLabelJoinsBothSizes)
{
    // The method is called by name through the meta-object. invokeMethod returns false when no
    // method takes exactly these argument types, so the qlonglong in Q_ARG has to match the
    // declaration. The arguments are the received and the total bytes.
    ASSERT_TRUE(QMetaObject::invokeMethod(&downloader, "calculateSizes", Q_ARG(qlonglong, 3 * 1048576LL),
                                          Q_ARG(qlonglong, 10 * 1048576LL)));
    EXPECT_EQ(label("downloadLabel")->text(), QStringLiteral("Downloading updates (3 MB of 10 MB)"));
}

TEST(DownloaderNames, FileNamesAreReducedToPlainNames)
{
    // The cases fix the order of the steps. The query goes before the path is split, or
    // "setup.exe?token=abc/def&x=1" would end up as "def&x=1". Percent escapes are decoded before
    // the split, so "..%2F..%2Fsetup.exe" also loses its folders. Trailing dots and spaces go
    // before the name is compared, so "IQSettings.ini." is still recognised as the settings file,
    // whose name is matched in any letter case.
    const struct
    {
        // Characters that Windows forbids become one underscore each: "se<t>up|\".exe" has four of
        // them and gives "se_t_up__.exe". Device names are matched on the whole part before the
        // extension, so "COM1.exe" is replaced but "COMPUTER.exe" is kept. When nothing usable
        // remains, the fallback name is used.
        const char *given;
        const char *used;
    } cases[] = {
        {"Glossmere-2.1-setup.exe", "Glossmere-2.1-setup.exe"},
        {"", "QSU_Update.bin"},
        {"IQSettings.ini", "QSU_Update.bin"},
        {"iqsettings.INI", "QSU_Update.bin"},
        {"IQSettings.ini.", "QSU_Update.bin"},
        {"Settings.ini", "QSU_Update.bin"},
        {"..", "QSU_Update.bin"},
        {".", "QSU_Update.bin"},
        {"../../IQSettings.ini", "QSU_Update.bin"},
        {"../../../bin/setup.exe", "setup.exe"},
        {"setup.exe?token=abc/def&x=1", "setup.exe"},
        {"setup.exe#part", "setup.exe"},
        {"?setup.exe", "QSU_Update.bin"},
        {"folder/setup.exe", "setup.exe"},
        {"C:\\Windows\\setup.exe", "setup.exe"},
        {"..%2F..%2Fsetup.exe", "setup.exe"},
        {"..%5Csetup.exe", "setup.exe"},
        {"Glossmere%202.1.exe", "Glossmere 2.1.exe"},
        {"setup.exe:hidden", "setup.exe_hidden"},
        {"se<t>up|\".exe", "se_t_up__.exe"},
        {"CON", "QSU_Update.bin"},
        {"nul.txt", "QSU_Update.bin"},
        {"COM1.exe", "QSU_Update.bin"},
        {"COMPUTER.exe", "COMPUTER.exe"},
        {"setup.exe. . ", "setup.exe"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Downloader::safeFileName(QString::fromUtf8(c.given)), QString::fromUtf8(c.used)) << c.given;

    // The setter applies the same reduction, so fileName() returns the name that will be used on
    // disk and not the one that was given.
    Downloader downloader;
    downloader.setFileName(QString());
    EXPECT_EQ(downloader.fileName(), QStringLiteral("QSU_Update.bin"));
    downloader.setFileName(QStringLiteral("../setup.exe"));
    EXPECT_EQ(downloader.fileName(), QStringLiteral("setup.exe"));
}

TEST_F(DownloaderTest, PartialFileGrowsThenTakesTheFinalName)
{
    const QByteArray body = updatetest::installerBytes(60);
    // 60 bytes at one every 10 ms take about 0.6 s, long enough to see the partial file while it
    // grows.
    serve("/setup.exe", HttpResponse::trickle(body, 10));
    // Without this the end of the transfer would open the install prompt, and this test has no
    // answerer to close it. It also lets the test do without a signature.
    downloader.setUseCustomInstallProcedures(true);
    downloader.setFileName(QStringLiteral("setup.exe"));
    // Left by an earlier attempt; only these two names are removed.
    ASSERT_TRUE(writeFile(inFolder("setup.exe"), "old installer"));
    ASSERT_TRUE(writeFile(inFolder("setup.exe.part"), "old partial"));
    ASSERT_TRUE(writeFile(inFolder("notes.txt"), "keep"));

    downloader.startDownload(server.url(QStringLiteral("/setup.exe")));
    EXPECT_TRUE(downloader.isVisible());
    // The test has not processed events since startDownload, so the leftovers must already be gone
    // when that call returns. An old installer still there could be taken for the new one.
    EXPECT_FALSE(QFileInfo::exists(inFolder("setup.exe")));
    EXPECT_FALSE(QFileInfo::exists(inFolder("setup.exe.part")));
    EXPECT_EQ(label("timeLabel")->text(), QStringLiteral("Time remaining: unknown"));

    ASSERT_TRUE(testutil::waitFor([&] {
        // size() is 0 for a missing file, so the lower bound also waits for the file to be
        // created. The upper bound makes sure the checks below run in mid-transfer. A new
        // QFileInfo on each poll avoids a cached size.
        const qint64 size = QFileInfo(inFolder("setup.exe.part")).size();
        return size > 0 && size < body.size();
    }));
    EXPECT_FALSE(QFileInfo::exists(inFolder("setup.exe")));
    EXPECT_TRUE(label("downloadLabel")->text().startsWith(QStringLiteral("Downloading updates (")));
    // The received amount depends on timing, so only the fixed start and the announced total are
    // compared.
    EXPECT_TRUE(label("downloadLabel")->text().endsWith(QStringLiteral(" of 60 bytes)")));
    // With a known length the bar counts in percent. A maximum of 0 marks the busy bar used when
    // the length is unknown.
    EXPECT_EQ(downloader.findChild<QProgressBar *>()->maximum(), 100);

    ASSERT_TRUE(testutil::waitFor([&] { return finishedSpy.count() == 1; }));
    EXPECT_EQ(readFile(inFolder("setup.exe")), body);
    EXPECT_FALSE(QFileInfo::exists(inFolder("setup.exe.part")));
    EXPECT_EQ(readFile(inFolder("notes.txt")), "keep");
    // The signal carries the feed's address, not the address of the installer, followed by the
    // full path of the finished file.
    EXPECT_EQ(finishedSpy[0][0].toString(), feedAddress);
    EXPECT_EQ(finishedSpy[0][1].toString(), inFolder("setup.exe"));
    EXPECT_EQ(downloader.findChild<QProgressBar *>()->value(), 100);
    // Custom install procedures: no prompt, nothing started, the window goes.
    EXPECT_FALSE(downloader.isVisible());
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(DownloaderTest, TimeEstimateFollowsTheRate)
{
    // 150 bytes at 15 ms each take about 2.25 s, so the transfer is still running when the
    // estimate first appears after a second. The test ends before the transfer does, so no prompt
    // has to be answered.
    serve("/setup.exe", HttpResponse::trickle(updatetest::installerBytes(150), 15));
    downloader.setFileName(QStringLiteral("setup.exe"));
    downloader.startDownload(server.url(QStringLiteral("/setup.exe")));
    // The estimate starts once a whole second has passed.
    ASSERT_TRUE(
        testutil::waitFor([&] { return !label("timeLabel")->text().endsWith(QLatin1String("unknown")); }));
    // Only the form is checked, since the number depends on timing. After one second about 66
    // bytes have arrived, and the remaining 84 at 66 per second take 1.3 s, shown as "1 second".
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("^Time remaining: (1 second|[0-9]+ seconds|1 minute|[0-9]+ minutes)$"))
                    .match(label("timeLabel")->text())
                    .hasMatch())
        << label("timeLabel")->text().toStdString();
    // Nothing received yet: no rate to divide by.
    ASSERT_TRUE(QMetaObject::invokeMethod(&downloader, "calculateTimeRemaining", Q_ARG(qlonglong, 0),
                                          Q_ARG(qlonglong, 150)));
    EXPECT_EQ(label("timeLabel")->text(), QStringLiteral("Time remaining: unknown"));
}

TEST_F(DownloaderTest, TransferWithoutLengthIsWrittenInFull)
{
    const QByteArray body = updatetest::installerBytes(5000);
    // A chunked answer carries no Content-Length, so Qt reports the total as -1. 5000 bytes in
    // pieces of 700 make eight chunks, and the 30 ms between them leave time to look at the window
    // before the end.
    HttpResponse chunked = HttpResponse::chunked(body, 700, "application/octet-stream");
    chunked.intervalMs = 30;
    serve("/setup.exe", chunked);
    downloader.setUseCustomInstallProcedures(true);
    downloader.setFileName(QStringLiteral("setup.exe"));
    downloader.startDownload(server.url(QStringLiteral("/setup.exe")));

    // While the size is unknown: the busy bar, and the data is written all the same.
    ASSERT_TRUE(testutil::waitFor([&] { return QFileInfo(inFolder("setup.exe.part")).size() > 0; }));
    // Shows that the transfer is still running, so the bar and the labels below are those of an
    // unfinished download.
    EXPECT_EQ(finishedSpy.count(), 0);
    EXPECT_EQ(downloader.findChild<QProgressBar *>()->maximum(), 0);
    // These two texts differ from the ones for a known length in capitals and punctuation, and the
    // comparison is exact.
    EXPECT_EQ(label("downloadLabel")->text(), QStringLiteral("Downloading Updates..."));
    EXPECT_EQ(label("timeLabel")->text(), QStringLiteral("Time Remaining: Unknown"));

    ASSERT_TRUE(testutil::waitFor([&] { return finishedSpy.count() == 1; }));
    EXPECT_EQ(readFile(inFolder("setup.exe")), body);
    EXPECT_FALSE(QFileInfo::exists(inFolder("setup.exe.part")));
}

// Answers with the head and part of the body, then closes the connection.
class CuttingServer : public QTcpServer
{
public:
    explicit CuttingServer(QByteArray answer) : m_answer(std::move(answer))
    {
        // The answer is sent as given, so it has to hold the status line and the headers as well
        // as the body.
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *socket = nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // The blank line ends the request head. Nothing is sent before it has arrived, so
                // the client gets its answer to a complete request.
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                socket->write(m_answer);
                // disconnectFromHost() sends what is still buffered before it closes. The client
                // therefore receives the whole prepared answer and then the early end, not a lost
                // answer.
                socket->disconnectFromHost();
            });
            // The socket is a child of the server and would otherwise stay until the server is
            // destroyed.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        });
    }

private:
    QByteArray m_answer;
};

TEST_F(DownloaderTest, CutTransfersAreFailures)
{
    // The first answer announces 100 bytes and sends 40. The second sends one complete chunk of 5
    // bytes but not the zero-length chunk that ends a chunked body, so the closed connection must
    // not pass for a normal end.
    const struct
    {
        const char *name;
        QByteArray answer;
    } cases[] = {
        {"short of its length", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + QByteArray(40, 'x')},
        {"chunked without the last chunk",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CuttingServer cutting(c.answer);
        ASSERT_TRUE(cutting.listen(QHostAddress::LocalHost));
        downloader.setFileName(QStringLiteral("setup.exe"));
        // Declared before the answerer, which fills it through the pointer, so it is destroyed
        // after it.
        Box box;
        ModalAnswerer answerer(press(QMessageBox::Close, &box));
        downloader.startDownload(
            QUrl(QStringLiteral("http://127.0.0.1:%1/setup.exe").arg(cutting.serverPort())));
        ASSERT_TRUE(settle(answerer, 1));
        EXPECT_EQ(box.title, QStringLiteral("Error"));
        EXPECT_EQ(box.text, errorText);
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(finishedSpy.count(), 0);
        EXPECT_FALSE(QFileInfo::exists(inFolder("setup.exe")));
        // The bytes that did arrive were written, and went with the failure.
        EXPECT_FALSE(QFileInfo::exists(inFolder("setup.exe.part")));
        EXPECT_TRUE(started.isEmpty());
    }
}

TEST_F(DownloaderTest, FullDiskIsAFailure)
{
    // /dev/full is a Linux device on which every write fails with "no space left on device". Other
    // systems skip the test.
    if (!QFileInfo(QStringLiteral("/dev/full")).exists())
        GTEST_SKIP() << "no /dev/full";
    const QByteArray body = updatetest::installerBytes(200000);
    // The signature is valid, so the failed write is the only reason for the error.
    serve("/setup.exe", binary(body), key.sign(body));
    downloader.setFileName(QStringLiteral("setup.exe"));
    downloader.setMandatoryUpdate(true);
    Box box;
    ModalAnswerer answerer(press(QMessageBox::Close, &box));
    // The link is made after this call, because startDownload removes an existing partial file,
    // and before events are processed, so that the first data already meets it.
    downloader.startDownload(server.url(QStringLiteral("/setup.exe")));
    // Every write of the partial file now lands on a full device.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), inFolder("setup.exe.part")));

    ASSERT_TRUE(settle(answerer, 1));
    EXPECT_EQ(box.title, QStringLiteral("Error"));
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("The update could not be written to ")))
        << box.text.toStdString();
    EXPECT_EQ(finishedSpy.count(), 0);
    EXPECT_FALSE(QFileInfo::exists(inFolder("setup.exe")));
    // The partial file goes with the failure, so a full disk does not stay full.
    EXPECT_FALSE(QFileInfo(inFolder("setup.exe.part")).exists());
    // exists() follows a link to its target, while isSymLink() asks about the entry itself.
    // Together they show that the link was removed.
    EXPECT_FALSE(QFileInfo(inFolder("setup.exe.part")).isSymLink());
    EXPECT_TRUE(started.isEmpty());
    // Once the error box of a mandatory update is closed, the application is asked to quit.
    EXPECT_EQ(quits, 1);
}

TEST_F(DownloaderTest, CancelledTransferLeavesNoPartialFile)
{
    // Its length announced, then a byte every 20 ms: progress reports write the partial file.
    serve("/setup.exe", HttpResponse::trickle(updatetest::installerBytes(5000), 20));
    downloader.setFileName(QStringLiteral("setup.exe"));
    downloader.startDownload(server.url(QStringLiteral("/setup.exe")));
    // The whole body would take about 100 s, so the transfer cannot finish before Stop is clicked.
    // Three bytes on disk prove that there is a partial file to remove.
    ASSERT_TRUE(testutil::waitFor([&] { return QFileInfo(inFolder("setup.exe.part")).size() >= 3; }));
    {
        ModalAnswerer answerer(press(QMessageBox::Yes));
        button("stopButton")->click();
        ASSERT_TRUE(settle(answerer, 1));
    }
    EXPECT_FALSE(downloader.isVisible());
    EXPECT_FALSE(QFileInfo::exists(inFolder("setup.exe.part")));
    EXPECT_FALSE(QFileInfo::exists(inFolder("setup.exe")));
    EXPECT_EQ(finishedSpy.count(), 0);

    // Closing the window's owner mid-transfer cancels it too.
    auto owned = std::make_unique<Downloader>();
    // This downloader does not come from the fixture, so it needs its own modality and folder. It
    // keeps the default start and quit functions, which is acceptable because its transfer never
    // finishes.
    owned->setWindowModality(Qt::NonModal);
    owned->setDownloadDir(folder.path());
    owned->setFileName(QStringLiteral("other.exe"));
    owned->startDownload(server.url(QStringLiteral("/setup.exe")));
    ASSERT_TRUE(testutil::waitFor([&] { return QFileInfo(inFolder("other.exe.part")).size() >= 3; }));
    // The partial file is checked right after this without processing events, so the destructor
    // itself has to remove it.
    owned.reset();
    EXPECT_FALSE(QFileInfo::exists(inFolder("other.exe.part")));
}

TEST_F(DownloaderTest, OnlyAVerifiedInstallerIsStarted)
{
    const QByteArray body = updatetest::installerBytes(3000);
    const updatetest::SigningKey other = updatetest::SigningKey::generate();
    QByteArray altered = body;
    // Flips one bit in the middle of the installer. A signature of this copy must not pass for the
    // original.
    altered[1500] = char(altered[1500] ^ 1);
    // The first case is the valid one. Each of the others changes either the signature or the key,
    // so a refusal can be traced to that one change.
    const struct
    {
        const char *name;
        QByteArray signature; // null: none published
        bool keyConfigured;
        bool starts;
    } cases[] = {
        {"signed with the key", key.sign(body), true, true},
        {"no signature published", QByteArray(), true, false},
        {"signed with another key", other.sign(body), true, false},
        {"signature of other bytes", key.sign(altered), true, false},
        {"signature cut short", key.sign(body).left(63), true, false},
        {"signature with text around it", key.sign(body) + "\n", true, false},
        {"no key configured", key.sign(body), false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        started.clear();
        quits = 0;
        opened.urls.clear();
        // serve() leaves the .sig response alone when the signature is null. Without this reset,
        // "no signature published" would be given the valid signature of the case before it.
        server.setResponse("/setup.exe.sig", HttpResponse::notFound());
        serve("/setup.exe", binary(body), c.signature);
        downloader.setPublicKey(c.keyConfigured ? key.publicKey : QByteArray());
        downloader.setFileName(QStringLiteral("setup.exe"));
        // The server's request list keeps growing over the cases, so only the difference counts.
        const int signatureRequests = requestsFor("/setup.exe.sig");

        Box prompt;
        Box error;
        // The install prompt also comes first for an installer that is then refused, so those
        // cases need a second handler for the error box, in this order.
        ModalAnswerer answerer(c.starts ? QList<ModalAnswerer::Handler>{press(QMessageBox::Ok, &prompt)}
                                        : QList<ModalAnswerer::Handler>{press(QMessageBox::Ok, &prompt),
                                                                        press(QMessageBox::Close, &error)});
        downloader.startDownload(server.url(QStringLiteral("/setup.exe")));
        ASSERT_TRUE(settle(answerer, c.starts ? 1 : 2));

        EXPECT_EQ(prompt.text, QStringLiteral("<h3>In order to install the update, you may need to quit the "
                                              "application.</h3>"));
        EXPECT_EQ(prompt.informative, QStringLiteral("Click \"OK\" to begin installing the update"));
        EXPECT_EQ(prompt.defaultButton, QMessageBox::Ok);
        // A refused installer stays in the folder under its final name. The error box names that
        // folder, and it is opened for the user.
        EXPECT_EQ(readFile(inFolder("setup.exe")), body);
        // With a key the signature is fetched exactly once. Without a key nothing can be verified,
        // so it is not requested and the installer is not started.
        EXPECT_EQ(requestsFor("/setup.exe.sig") - signatureRequests, c.keyConfigured ? 1 : 0);
        if (c.starts) {
            EXPECT_EQ(started, QStringList{inFolder("setup.exe")});
            EXPECT_EQ(quits, 1);
            EXPECT_TRUE(opened.urls.isEmpty());
        } else {
            EXPECT_TRUE(started.isEmpty());
            EXPECT_EQ(quits, 0);
            EXPECT_EQ(error.text, errorText);
            EXPECT_TRUE(error.informative.contains(QDir::toNativeSeparators(folder.path())))
                << error.informative.toStdString();
            // The user is shown where the file is.
            EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(folder.path())});
        }
        // The signal reports a finished transfer, whatever the signature check decides. Clearing
        // the spy lets the next case count from zero.
        EXPECT_EQ(finishedSpy.count(), 1);
        finishedSpy.clear();
    }
}

TEST_F(DownloaderTest, InstallerThatCannotStartIsReported)
{
    const QByteArray body = updatetest::installerBytes(100);
    serve("/setup.exe", binary(body), key.sign(body));
    downloader.setFileName(QStringLiteral("setup.exe"));
    // The installer is properly signed, so the start function is reached and one program is
    // recorded although the start fails.
    startSucceeds = false;
    Box error;
    ModalAnswerer answerer({press(QMessageBox::Ok), press(QMessageBox::Close, &error)});
    downloader.startDownload(server.url(QStringLiteral("/setup.exe")));
    ASSERT_TRUE(settle(answerer, 2));
    EXPECT_EQ(started.size(), 1);
    EXPECT_EQ(error.text, errorText);
    // Nothing was started that would need the application to close, so it keeps running.
    EXPECT_EQ(quits, 0);
}

TEST_F(DownloaderTest, DecliningTheInstallationKeepsTheWindowOpen)
{
    const QByteArray body = updatetest::installerBytes(100);
    serve("/setup.exe", binary(body), key.sign(body));
    downloader.setFileName(QStringLiteral("setup.exe"));
    {
        // The block ends this answerer before the one for the "Open" button is created, so that
        // each box has one answerer.
        ModalAnswerer answerer(press(QMessageBox::Cancel));
        downloader.startDownload(server.url(QStringLiteral("/setup.exe")));
        ASSERT_TRUE(settle(answerer, 1));
    }
    EXPECT_TRUE(downloader.isVisible());
    EXPECT_TRUE(button("openButton")->isVisible());
    EXPECT_TRUE(button("openButton")->isEnabled());
    EXPECT_EQ(button("stopButton")->text(), QStringLiteral("Close"));
    EXPECT_EQ(label("downloadLabel")->text(), QStringLiteral("Download complete!"));
    EXPECT_EQ(label("timeLabel")->text(), QStringLiteral("Click the \"Open\" button to apply the update"));
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(quits, 0);

    {
        // "Open" asks again.
        ModalAnswerer answerer(press(QMessageBox::Ok));
        button("openButton")->click();
        ASSERT_TRUE(settle(answerer, 1));
    }
    // The first prompt was declined, so exactly one start and one quit come from the second.
    EXPECT_EQ(started, QStringList{inFolder("setup.exe")});
    EXPECT_EQ(quits, 1);

    // "Close" hides the finished window without asking.
    button("stopButton")->click();
    // Checked without waiting, so the click itself has to hide the window.
    EXPECT_FALSE(downloader.isVisible());
}

TEST_F(DownloaderTest, DecliningAMandatoryInstallationQuits)
{
    const QByteArray body = updatetest::installerBytes(100);
    serve("/setup.exe", binary(body), key.sign(body));
    downloader.setFileName(QStringLiteral("setup.exe"));
    downloader.setMandatoryUpdate(true);
    Box prompt;
    ModalAnswerer answerer(press(QMessageBox::Cancel, &prompt));
    downloader.startDownload(server.url(QStringLiteral("/setup.exe")));
    ASSERT_TRUE(settle(answerer, 1));
    EXPECT_EQ(prompt.text,
              QStringLiteral("<h3>In order to install the update, you may need to quit the application. "
                             "This is a mandatory update, exiting now will close the application</h3>"));
    // The same answer to an optional update leaves the window open and quits nothing, see
    // DecliningTheInstallationKeepsTheWindowOpen.
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(DownloaderTest, StopAsksBeforeCancelling)
{
    // The server gives no answer, so the transfer is still open whenever Stop is clicked.
    server.setResponse("/setup.exe", HttpResponse::silent());
    downloader.setFileName(QStringLiteral("setup.exe"));
    downloader.startDownload(server.url(QStringLiteral("/setup.exe")));
    // Waits until the request has reached the server, so that Stop interrupts a running transfer
    // and not one that is yet to begin.
    ASSERT_TRUE(testutil::waitFor([&] { return server.requestCount() == 1; }));

    Box question;
    {
        ModalAnswerer answerer(press(QMessageBox::No, &question));
        button("stopButton")->click();
        ASSERT_TRUE(settle(answerer, 1));
    }
    EXPECT_EQ(question.title, QStringLiteral("Updater"));
    EXPECT_EQ(question.text, QStringLiteral("Are you sure you want to cancel the download?"));
    EXPECT_TRUE(downloader.isVisible());

    {
        // The cancelled reply's end shows nothing: the answerer fails on any further box.
        ModalAnswerer answerer(press(QMessageBox::Yes));
        button("stopButton")->click();
        ASSERT_TRUE(settle(answerer, 1));
        // Gives late signals of the cancelled reply time to arrive while the answerer is still
        // there to notice a box.
        QTest::qWait(100);
    }
    EXPECT_FALSE(downloader.isVisible());
    EXPECT_EQ(finishedSpy.count(), 0);
    EXPECT_EQ(quits, 0);

    // For a mandatory update, cancelling quits.
    downloader.setMandatoryUpdate(true);
    // The same downloader is started again after a cancelled transfer, so cancelling must leave it
    // usable. The request count goes on from the first transfer, hence the 2 below.
    downloader.startDownload(server.url(QStringLiteral("/setup.exe")));
    ASSERT_TRUE(testutil::waitFor([&] { return server.requestCount() == 2; }));
    {
        ModalAnswerer answerer(press(QMessageBox::Yes, &question));
        button("stopButton")->click();
        ASSERT_TRUE(settle(answerer, 1));
    }
    EXPECT_EQ(question.text,
              QStringLiteral("Are you sure you want to cancel the download? This is a mandatory "
                             "update, exiting now will close the application"));
    EXPECT_EQ(quits, 1);
}

TEST_F(DownloaderTest, HttpFailureIsReported)
{
    for (const bool mandatory : {false, true}) {
        SCOPED_TRACE(mandatory ? "mandatory" : "optional");
        // The fixture is shared by both rounds, so the count from the first must not carry over.
        quits = 0;
        server.setResponse("/setup.exe", HttpResponse::notFound());
        downloader.setFileName(QStringLiteral("setup.exe"));
        downloader.setMandatoryUpdate(mandatory);
        Box box;
        ModalAnswerer answerer(press(QMessageBox::Close, &box));
        downloader.startDownload(server.url(QStringLiteral("/setup.exe")));
        ASSERT_TRUE(settle(answerer, 1));
        EXPECT_EQ(box.title, QStringLiteral("Error"));
        EXPECT_EQ(box.text, errorText);
        EXPECT_EQ(quits, mandatory ? 1 : 0);
        // The window stays open after the failure even when the update is mandatory, because the
        // quit function here only counts.
        EXPECT_TRUE(downloader.isVisible());
        EXPECT_EQ(finishedSpy.count(), 0);
        EXPECT_FALSE(QFileInfo::exists(inFolder("setup.exe")));
    }
}

TEST_F(DownloaderTest, RedirectionsAreFollowedWithinBounds)
{
    const QByteArray body = updatetest::installerBytes(500);
    server.setResponse("/real/setup.exe", binary(body));
    // The body differs from the installer, so saving it instead of following the Location header
    // would fail the comparison.
    HttpResponse located = binary("this is not the installer");
    located.headers.append({"Location", server.url(QStringLiteral("/real/setup.exe")).toEncoded()});
    HttpResponse temporary = HttpResponse::redirect("/real/setup.exe", 307);
    // The relative address is resolved against the requested one: "real/setup.exe" seen from
    // "/setup.exe" becomes "/real/setup.exe". All three cases therefore end at the same file.
    const struct
    {
        const char *name;
        HttpResponse first;
    } cases[] = {
        {"302 with a relative address", HttpResponse::redirect("real/setup.exe", 302)},
        {"307", temporary},
        {"200 with a Location header", located},
    };
    downloader.setUseCustomInstallProcedures(true);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        finishedSpy.clear();
        server.setResponse("/setup.exe", c.first);
        downloader.setFileName(QStringLiteral("setup.exe"));
        downloader.startDownload(server.url(QStringLiteral("/setup.exe")));
        ASSERT_TRUE(testutil::waitFor([&] { return finishedSpy.count() == 1; }));
        EXPECT_EQ(readFile(inFolder("setup.exe")), body);
    }
    // One fetch for each of the three cases. Since the content is the same every time, this count
    // shows that each case really went to the target.
    EXPECT_EQ(requestsFor("/real/setup.exe"), 3);

    // A loop ends after five hops with the error box.
    server.setResponse("/loop", HttpResponse::redirect("/loop"));
    Box box;
    ModalAnswerer answerer(press(QMessageBox::Close, &box));
    finishedSpy.clear();
    downloader.startDownload(server.url(QStringLiteral("/loop")));
    ASSERT_TRUE(settle(answerer, 1));
    EXPECT_EQ(box.text, errorText);
    // The first request is not a redirection, so a limit of five hops means six requests.
    EXPECT_EQ(requestsFor("/loop"), 1 + Downloader::maxRedirects);
    EXPECT_EQ(finishedSpy.count(), 0);
}

TEST_F(DownloaderTest, NoRedirectionFromHttpsToHttp)
{
    QSslCertificate certificate;
    QSslKey tlsKey;
    if (!testutil::TestHttpServer::makeSelfSignedCertificate(&certificate, &tlsKey))
        GTEST_SKIP() << "no TLS backend or openssl tool";
    testutil::TestHttpServer tls;
    ASSERT_TRUE(tls.listenTls(certificate, tlsKey));
    // The default configuration applies to the whole process, so it is saved here and put back
    // below. Later tests would otherwise go on accepting the test certificate.
    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = saved;
    // The certificate is self-signed, so TLS connections to the test server fail unless it is
    // added as an authority.
    trusting.addCaCertificate(certificate);
    QSslConfiguration::setDefaultConfiguration(trusting);

    const QByteArray body = updatetest::installerBytes(500);
    // The plain server does offer a valid installer at the target of the redirection, so only the
    // change from HTTPS to HTTP can stop the download.
    server.setResponse("/setup.exe", binary(body));
    tls.setResponse("/secure/setup.exe", binary(body));
    // The signature exists beside "/setup.exe" only and not under "/secure/". The installer starts
    // only if the signature's address is built from the first address and not from the redirected
    // one.
    tls.setResponse("/setup.exe.sig", binary(key.sign(body)));
    tls.setResponse("/setup.exe",
                    HttpResponse::redirect(tls.url(QStringLiteral("/secure/setup.exe")).toEncoded()));
    tls.setResponse("/plain", HttpResponse::redirect(server.url(QStringLiteral("/setup.exe")).toEncoded()));
    downloader.setFileName(QStringLiteral("setup.exe"));

    {
        // HTTPS to HTTPS is followed, and the signature is fetched beside the first address.
        ModalAnswerer answerer(press(QMessageBox::Ok));
        downloader.startDownload(tls.url(QStringLiteral("/setup.exe")));
        ASSERT_TRUE(settle(answerer, 1));
        EXPECT_EQ(started.size(), 1);
    }
    {
        Box box;
        ModalAnswerer answerer(press(QMessageBox::Close, &box));
        downloader.startDownload(tls.url(QStringLiteral("/plain")));
        ASSERT_TRUE(settle(answerer, 1));
        EXPECT_EQ(box.text, errorText);
    }
    QSslConfiguration::setDefaultConfiguration(saved);
    // The redirection is refused before any request goes out over plain HTTP. The one finished
    // transfer is the HTTPS one.
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(finishedSpy.count(), 1);
}

TEST_F(DownloaderTest, OnlyWebAddressesAreFetched)
{
    // The file exists and can be read, so the refusal is due to the kind of address and not to a
    // missing source.
    ASSERT_TRUE(writeFile(inFolder("secret.txt"), "local"));
    Box box;
    ModalAnswerer answerer(press(QMessageBox::Close, &box));
    downloader.setFileName(QStringLiteral("copy.bin"));
    downloader.startDownload(QUrl::fromLocalFile(inFolder("secret.txt")));
    ASSERT_TRUE(settle(answerer, 1));
    EXPECT_EQ(box.text, errorText);
    EXPECT_FALSE(QFileInfo::exists(inFolder("copy.bin")));
    EXPECT_EQ(finishedSpy.count(), 0);
}

TEST_F(DownloaderTest, OwnFilesAreNeverReplaced)
{
    const QByteArray body = updatetest::installerBytes(100);
    server.setResponse("/IQSettings.ini", binary(body));
    ASSERT_TRUE(writeFile(inFolder("IQSettings.ini"), "[app]\nlanguage=31\n"));
    downloader.setUseCustomInstallProcedures(true);
    // The setter replaces this reserved name with the fallback, while the address to fetch is
    // passed separately and keeps it. The body therefore lands in "QSU_Update.bin" and the
    // settings file keeps its content.
    downloader.setFileName(QStringLiteral("IQSettings.ini"));
    downloader.startDownload(server.url(QStringLiteral("/IQSettings.ini")));
    ASSERT_TRUE(testutil::waitFor([&] { return finishedSpy.count() == 1; }));
    EXPECT_EQ(readFile(inFolder("IQSettings.ini")), "[app]\nlanguage=31\n");
    EXPECT_EQ(readFile(inFolder("QSU_Update.bin")), body);
}

} // namespace
