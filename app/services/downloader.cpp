/*
 * Downloads an installer, then its detached signature, and starts the installer only after
 * verifyFileSignature() accepts it. startDownload() leads through beginTransfer() to request();
 * progress reports append the bytes to a part file, and finished() follows redirects, gives the
 * file its final name and requests the signature. signatureFinished() hands over to complete(),
 * which announces the file and lets installUpdate() ask the user. m_stage tells the two transfers
 * apart, and m_reply is the one reply whose signals count. Set the file name and folder before
 * startDownload(), because the paths are computed from them anew at each use.
 */
#include "downloader.h"

#include "iqupdatesignature.h"
#include "ui_downloader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>

#include <cmath>

namespace {

const QString partialSuffix = QStringLiteral(".part");
const QString defaultFileName = QStringLiteral("QSU_Update.bin");

qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

bool isHttp(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

qint64 roundHalfUp(double value)
{
    return qint64(std::floor(value + 0.5));
}

// Device names that Windows opens instead of a file, whatever the extension.
bool isReservedDeviceName(const QString &name)
{
    // Only the part before the first dot counts: "nul.tar.gz" gives "NUL", and "con .txt" loses
    // its blank before the comparison.
    const QString base = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    static const QStringList fixed = {QStringLiteral("CON"),    QStringLiteral("PRN"),
                                      QStringLiteral("AUX"),    QStringLiteral("NUL"),
                                      QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    if (fixed.contains(base))
        return true;
    // Matches COM0 to COM9 and LPT0 to LPT9. The size test comes first, so base[3] exists, and
    // "COM10" is an ordinary name.
    return base.size() == 4 &&
           (base.startsWith(QLatin1String("COM")) || base.startsWith(QLatin1String("LPT"))) &&
           base[3] >= QLatin1Char('0') && base[3] <= QLatin1Char('9');
}

// Files of the application itself that a download may never replace.
bool isOwnFile(const QString &name)
{
    const QStringList own = {QStringLiteral("IQSettings.ini"), QStringLiteral("Settings.ini"),
                             QFileInfo(QCoreApplication::applicationFilePath()).fileName()};
    for (const QString &file : own) {
        if (!file.isEmpty() && name.compare(file, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

Downloader::Downloader(QWidget *parent)
    : QWidget(parent), m_downloadDir(QDir::homePath() + QStringLiteral("/Downloads/")),
      m_ui(new Ui::Downloader), m_manager(new QNetworkAccessManager(this)), m_publicKey(updateSigningKey()),
      m_start(
          [](const QString &program) { return QProcess::startDetached(program, QStringList(), QString()); }),
      m_quit([] { QCoreApplication::quit(); })
{
    m_ui->setupUi(this);
    // CustomizeWindowHint drops the default title bar buttons, so the user leaves through the Stop
    // button, whose cancelDownload() takes care of a running transfer and a mandatory update.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    m_ui->openButton->setEnabled(false);
    m_ui->openButton->hide();
    connect(m_ui->stopButton, &QPushButton::clicked, this, &Downloader::cancelDownload);
    connect(m_ui->openButton, &QPushButton::clicked, this, &Downloader::installUpdate);
    setFixedSize(minimumSizeHint());
}

Downloader::~Downloader()
{
    // Closing mid-transfer is a cancel: nothing of it stays on disk.
    const bool transferring = m_reply && !m_reply->isFinished() && m_stage == Stage::Installer;
    clearUp();
    if (transferring)
        removePartialFile();
}

void Downloader::setDownloadDir(const QString &dir)
{
    m_downloadDir.setPath(dir);
}

QString Downloader::downloadDir() const
{
    return m_downloadDir.absolutePath();
}

void Downloader::setStartFunction(StartFunction start)
{
    m_start = std::move(start);
}

void Downloader::setQuitFunction(QuitFunction quit)
{
    m_quit = std::move(quit);
}

// Whole-number division: 1535 bytes read "1 KB" and 1048575 bytes "1023 KB". Megabytes are the
// largest unit.
QString Downloader::sizeText(qint64 bytes)
{
    if (bytes < 1024)
        return tr("%1 bytes").arg(bytes);
    if (bytes < 1048576)
        return tr("%1 KB").arg(bytes / 1024);
    return tr("%1 MB").arg(bytes / 1048576);
}

// Rounds half up within each unit: 89 s gives "1 minute", 90 s "2 minutes" and 9000 s "about 3
// hours". The limits are exclusive, so 60 s is still "60 seconds" and 7200 s "120 minutes". NaN
// counts as zero, which reads "1 second".
QString Downloader::timeRemainingText(double seconds)
{
    // A stalled or absurd rate must not overflow the rounding.
    if (!(seconds >= 0))
        seconds = 0;
    seconds = std::min(seconds, 1e12);
    if (seconds > 7200)
        return tr("about %1 hours").arg(roundHalfUp(seconds / 3600));
    if (seconds > 60) {
        const qint64 minutes = roundHalfUp(seconds / 60);
        return minutes < 2 ? tr("1 minute") : tr("%1 minutes").arg(minutes);
    }
    const qint64 whole = roundHalfUp(seconds);
    return whole > 1 ? tr("%1 seconds").arg(whole) : tr("1 second");
}

// Keeps the result inside the download folder: "a/b%5Csetup.exe?v=2" loses its query, is decoded
// to "a/b\setup.exe" and ends as "setup.exe". The tests for device names and own files come last,
// because cutting and chopping can produce such a name.
QString Downloader::safeFileName(const QString &name)
{
    QString text = name;
    const int query = text.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (query >= 0)
        text.truncate(query);
    // Decoded before the folders are cut, so that an encoded separator is cut too.
    text = QUrl::fromPercentEncoding(text.toUtf8());
    const int separator = std::max(text.lastIndexOf(QLatin1Char('/')), text.lastIndexOf(QLatin1Char('\\')));
    text = text.mid(separator + 1);
    static const QString reserved = QStringLiteral("<>:\"|?*");
    for (QChar &c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || reserved.contains(c))
            c = QLatin1Char('_');
    }
    // Windows drops trailing dots and blanks, which would turn "a.ini." into "a.ini" and
    // ".." into the parent folder.
    while (text.endsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    if (text.trimmed().isEmpty() || isReservedDeviceName(text) || isOwnFile(text))
        return defaultFileName;
    return text;
}

void Downloader::setUrlId(const QString &url)
{
    m_urlId = url;
}

// Reduced here so that finalPath() can rely on a bare name: absoluteFilePath() would return an
// absolute name unchanged, outside the download folder.
void Downloader::setFileName(const QString &file)
{
    m_fileName = safeFileName(file);
}

void Downloader::setUserAgentString(const QString &agent)
{
    m_userAgent = agent;
}

void Downloader::setUseCustomInstallProcedures(bool custom)
{
    m_customInstallProcedures = custom;
}

void Downloader::setMandatoryUpdate(bool mandatory_update)
{
    m_mandatoryUpdate = mandatory_update;
}

QString Downloader::finalPath() const
{
    return m_downloadDir.absoluteFilePath(m_fileName);
}

QString Downloader::partialPath() const
{
    return finalPath() + partialSuffix;
}

void Downloader::startDownload(const QUrl &url)
{
    m_sourceUrl = url;
    m_stage = Stage::Installer;
    m_redirects = 0;
    beginTransfer(url);
}

void Downloader::beginTransfer(const QUrl &url)
{
    m_ui->progressBar->setRange(0, 100);
    m_ui->progressBar->setValue(0);
    m_ui->stopButton->setText(tr("Stop"));
    m_ui->downloadLabel->setText(tr("Downloading updates"));
    m_ui->timeLabel->setText(tr("Time remaining") + QStringLiteral(": ") + tr("unknown"));
    m_ui->openButton->setEnabled(false);
    m_ui->openButton->hide();

    // Drops the previous reply first: its late signals must not write into the files of this
    // transfer.
    clearUp();
    m_writeFailed = false;
    m_declined = false;
    m_signature.clear();
    if (m_fileName.isEmpty())
        m_fileName = defaultFileName;

    m_startTime = nowSeconds();
    if (!m_downloadDir.exists())
        m_downloadDir.mkpath(QStringLiteral("."));
    // Both go before the transfer: an old installer must not be taken for the new one, and
    // writeFile() appends, so a leftover part would end up in front of the new data.
    QFile::remove(finalPath());
    QFile::remove(partialPath());

    showNormal();
    if (!isHttp(url)) {
        fail(tr("Cannot execute downloaded package!"));
        return;
    }
    request(url);
}

void Downloader::request(const QUrl &url)
{
    QNetworkRequest request(url);
    // Redirections are followed here, one hop at a time, so that each can be checked.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!m_userAgent.isEmpty())
        request.setRawHeader("User-Agent", m_userAgent.toUtf8());
    m_currentUrl = url;
    m_reply = m_manager->get(request);
    if (m_stage == Stage::Installer)
        connect(m_reply, &QNetworkReply::downloadProgress, this, &Downloader::updateProgress);
    connect(m_reply, &QNetworkReply::finished, this, &Downloader::finished);
}

// Lets go of the current reply. Disconnecting comes first, so that closing it cannot re-enter
// finished(). deleteLater() is needed because finished() gets here while the reply is still
// emitting its signal.
void Downloader::clearUp()
{
    if (!m_reply)
        return;
    disconnect(m_reply, nullptr, this, nullptr);
    m_reply->close();
    m_reply->deleteLater();
    m_reply = nullptr;
}

QUrl Downloader::redirectTarget(const QByteArray &location)
{
    // An empty header is refused before it counts. With maxRedirects at 5, the fifth hop brings
    // the count to 5 and is followed, the sixth is refused.
    if (location.isEmpty() || ++m_redirects > maxRedirects)
        return QUrl();
    const QUrl target = m_currentUrl.resolved(QUrl::fromEncoded(location, QUrl::TolerantMode));
    if (!isHttp(target))
        return QUrl();
    if (m_currentUrl.scheme() == QLatin1String("https") && target.scheme() != QLatin1String("https"))
        return QUrl();
    return target;
}

void Downloader::updateProgress(qlonglong received, qlonglong total)
{
    // An aborted reply reports its end once more after it was closed.
    if (!m_reply || !m_reply->isOpen() ||
        !m_reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isNull())
        return;
    m_ui->progressBar->setMinimum(0);
    if (total <= 0) {
        m_ui->progressBar->setMaximum(0);
        m_ui->progressBar->reset(); // value -1: the busy bar
        m_ui->downloadLabel->setText(tr("Downloading Updates") + QStringLiteral("..."));
        m_ui->timeLabel->setText(QStringLiteral("%1: %2").arg(tr("Time Remaining"), tr("Unknown")));
        // The data is written all the same: the size is only unknown, not absent.
        writeFile(received, total);
        return;
    }
    m_ui->progressBar->setMaximum(100);
    // For example, 300 of 1200 bytes give 25; the clamp covers a server that sends more than it
    // announced.
    m_ui->progressBar->setValue(int(qBound(qlonglong(0), received * 100 / total, qlonglong(100))));
    calculateSizes(received, total);
    calculateTimeRemaining(received, total);
    writeFile(received, total);
}

void Downloader::calculateSizes(qlonglong received, qlonglong total)
{
    m_ui->downloadLabel->setText(tr("Downloading updates") + QStringLiteral(" (") + sizeText(received) +
                                 QStringLiteral(" ") + tr("of") + QStringLiteral(" ") + sizeText(total) +
                                 QStringLiteral(")"));
}

// Extrapolates the average rate since beginTransfer(): 2000000 of 10000000 bytes in 10 s make
// 200000 per second, so the rest takes 40 s. With no full second elapsed, or a clock set back, the
// label keeps its text.
void Downloader::calculateTimeRemaining(qlonglong received, qlonglong total)
{
    const qint64 elapsed = nowSeconds() - m_startTime;
    if (elapsed <= 0)
        return;
    const QString prefix = tr("Time remaining") + QStringLiteral(": ");
    if (received <= 0) {
        // No rate yet to divide by.
        m_ui->timeLabel->setText(prefix + tr("unknown"));
        return;
    }
    const double rate = double(received) / double(elapsed);
    const double remaining = double(total - received) / rate;
    m_ui->timeLabel->setText(prefix + timeRemainingText(remaining));
}

// Moves what the reply has buffered to the end of the part file. The amount comes from readAll(),
// not from the parameters, so finished() can pass zeros. Closing the file each time leaves no
// handle open for the later rename.
void Downloader::writeFile(qlonglong received, qlonglong total)
{
    Q_UNUSED(received)
    Q_UNUSED(total)
    if (!m_reply || !m_reply->isOpen() || m_writeFailed || m_stage != Stage::Installer)
        return;
    QFile file(partialPath());
    // When the file cannot be opened the data stays in the reply for the next call.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QByteArray data = m_reply->readAll();
    // flush() is part of the test because write() may only fill QFile's buffer, and a full disk
    // would then show too late.
    const bool written = file.write(data) == data.size() && file.flush();
    file.close();
    if (!written) {
        // A full disk or a failing device: stop the transfer, finished() reports it.
        m_writeFailed = true;
        // Queued, because this can run inside a signal of the reply, and a direct abort() would
        // enter finished() before this call has returned.
        QMetaObject::invokeMethod(m_reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }
}

void Downloader::finished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply || reply != m_reply)
        return;
    if (m_stage == Stage::Signature) {
        signatureFinished();
        return;
    }
    const QString writeError =
        tr("The update could not be written to %1.").arg(QDir::toNativeSeparators(downloadDir()));
    // Comes before the error test: the abort after a failed write reports the same
    // OperationCanceledError as a user's cancel and would otherwise end without a message.
    if (m_writeFailed) {
        fail(writeError);
        return;
    }
    const QNetworkReply::NetworkError error = reply->error();
    if (error == QNetworkReply::OperationCanceledError) {
        removePartialFile();
        return;
    }
    if (error != QNetworkReply::NoError) {
        fail(tr("Cannot execute downloaded package!"));
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A 307 without a Location header also lands here; redirectTarget() then returns an empty
    // address, and the download fails instead of saving the redirect page as the installer.
    if (status == 307 || reply->hasRawHeader("Location")) {
        const QUrl target = redirectTarget(reply->rawHeader("Location"));
        if (target.isEmpty()) {
            fail(tr("Cannot execute downloaded package!"));
            return;
        }
        beginTransfer(target);
        return;
    }

    // Whatever the last progress report left, then the whole file under its final name.
    writeFile(0, 0);
    // Bytes still waiting mean that the part file could not be opened, since a call that opens it
    // empties the reply.
    if (m_writeFailed || reply->bytesAvailable() > 0) {
        fail(writeError);
        return;
    }
    // QFile::rename() does not overwrite an existing file.
    QFile::remove(finalPath());
    if (!QFile::rename(partialPath(), finalPath())) {
        fail(writeError);
        return;
    }

    if (m_publicKey.isEmpty()) {
        // Nothing could verify a signature: the file is kept but never started.
        complete();
        return;
    }
    // The suffix goes on the path, so a query stays behind it: "/setup.exe?v=2" becomes
    // "/setup.exe.sig?v=2". The base is the address given to startDownload(), not the one that
    // redirects led to. Taking the path encoded preserves its percent escapes.
    QUrl signatureUrl = m_sourceUrl;
    signatureUrl.setPath(m_sourceUrl.path(QUrl::FullyEncoded) + QStringLiteral(".sig"), QUrl::TolerantMode);
    clearUp();
    m_stage = Stage::Signature;
    m_redirects = 0;
    request(signatureUrl);
}

// A missing signature is not a failed download: except after a cancel or while following a
// redirect, complete() still runs, and openDownload() then has an empty m_signature to check.
void Downloader::signatureFinished()
{
    const QNetworkReply::NetworkError error = m_reply->error();
    if (error == QNetworkReply::OperationCanceledError)
        return;
    if (error == QNetworkReply::NoError) {
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status == 307 || m_reply->hasRawHeader("Location")) {
            const QUrl target = redirectTarget(m_reply->rawHeader("Location"));
            if (!target.isEmpty()) {
                // Uses request() rather than beginTransfer(), which would delete the installer
                // just saved.
                clearUp();
                request(target);
                return;
            }
        } else {
            // A missing or malformed signature leaves none: the file is then not started.
            const QByteArray data = m_reply->readAll();
            // An Ed25519 signature is 64 bytes long; data of another length, such as an error
            // page, is dropped.
            if (data.size() == 64)
                m_signature = data;
        }
    }
    complete();
}

// The reply goes first, so that nothing counts as running while the dialog is open. When the user
// declines, the window stays, since its Open button is then the way to install.
void Downloader::complete()
{
    clearUp();
    emit downloadFinished(m_urlId, finalPath());
    installUpdate();
    if (!m_declined)
        hide();
}

void Downloader::removePartialFile()
{
    QFile::remove(partialPath());
}

void Downloader::fail(const QString &text, const QString &detail)
{
    // A failed transfer keeps nothing: a part left on a full disk would keep it full.
    removePartialFile();
    QMessageBox box(QMessageBox::Critical, tr("Error"), text, QMessageBox::Close, this);
    if (!detail.isEmpty())
        box.setInformativeText(detail);
    box.exec();
    if (m_mandatoryUpdate)
        quitApplication();
}

void Downloader::quitApplication()
{
    if (m_quit)
        m_quit();
}

// Runs from complete() and again from the Open button. With custom procedures it does nothing and
// leaves the file to whoever receives downloadFinished().
void Downloader::installUpdate()
{
    if (m_customInstallProcedures)
        return;
    m_ui->stopButton->setText(tr("Close"));
    m_ui->downloadLabel->setText(tr("Download complete!"));
    m_ui->timeLabel->setText(tr("The installer will open separately") + QStringLiteral("..."));

    QMessageBox box;
    box.setIcon(QMessageBox::Question);
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Ok);
    box.setInformativeText(tr("Click \"OK\" to begin installing the update"));
    box.setTextFormat(Qt::RichText);
    if (m_mandatoryUpdate) {
        box.setText(QStringLiteral("<h3>") +
                    tr("In order to install the update, you may need to quit the application. This is a "
                       "mandatory update, exiting now will close the application") +
                    QStringLiteral("</h3>"));
    } else {
        box.setText(QStringLiteral("<h3>") +
                    tr("In order to install the update, you may need to quit the application.") +
                    QStringLiteral("</h3>"));
    }
    if (box.exec() == QMessageBox::Ok) {
        if (openDownload())
            quitApplication();
        return;
    }
    // Tells complete() to keep the window open, with the Open button as a second chance.
    m_declined = true;
    if (m_mandatoryUpdate)
        quitApplication();
    m_ui->openButton->setEnabled(true);
    m_ui->openButton->show();
    m_ui->timeLabel->setText(tr("Click the \"Open\" button to apply the update"));
}

// Each attempt checks the name, the file and the signature again, since the file may have changed
// or vanished between the download and a later click on Open.
bool Downloader::openDownload()
{
    if (m_fileName.isEmpty()) {
        QMessageBox::critical(this, tr("Error"), tr("Cannot find downloaded update!"), QMessageBox::Close);
        return false;
    }
    const QString path = finalPath();
    if (!QFileInfo(path).isFile()) {
        QMessageBox::critical(this, tr("Error"), tr("Cannot execute downloaded package!"),
                              QMessageBox::Close);
        return false;
    }
    if (!verifyFileSignature(path, m_signature, m_publicKey)) {
        QMessageBox box(QMessageBox::Critical, tr("Error"), tr("Cannot execute downloaded package!"),
                        QMessageBox::Close, this);
        box.setInformativeText(
            tr("The downloaded file could not be verified and was not started. It is kept in %1.")
                .arg(QDir::toNativeSeparators(downloadDir())));
        box.exec();
        QDesktopServices::openUrl(QUrl::fromLocalFile(downloadDir()));
        return false;
    }
    if (!m_start || !m_start(path)) {
        QMessageBox::critical(this, tr("Error"), tr("Cannot execute downloaded package!"),
                              QMessageBox::Close);
        return false;
    }
    return true;
}

void Downloader::cancelDownload()
{
    if (!m_reply || m_reply->isFinished()) {
        if (m_mandatoryUpdate)
            quitApplication();
        hide();
        return;
    }
    QMessageBox box;
    box.setWindowTitle(tr("Updater"));
    box.setIcon(QMessageBox::Question);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setText(m_mandatoryUpdate
                    ? tr("Are you sure you want to cancel the download? This is a mandatory update, "
                         "exiting now will close the application")
                    : tr("Are you sure you want to cancel the download?"));
    // exec() runs an event loop in which the transfer can end or move on to another reply.
    // QPointer turns null if this one is deleted, and the comparison below spares a successor.
    const QPointer<QNetworkReply> reply = m_reply;
    if (box.exec() != QMessageBox::Yes)
        return;
    hide();
    // The reply's end is then reported as cancelled and ignored.
    if (reply && reply == m_reply)
        reply->abort();
    if (m_mandatoryUpdate)
        quitApplication();
}
