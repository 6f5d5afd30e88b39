/*
 * Lets one instance of the application run per user, or per machine with the System option, and
 * passes the command line of later starts to it. The constructor derives a key from the
 * application's identity, then alternates between taking a lock file and notifying its holder over
 * a local socket until one succeeds or the timeout passes. The lock decides who is the running
 * instance; the socket only carries messages. A start that does not get the guard either continues
 * as a secondary or ends the process inside the constructor.
 */
#include "qsingleinstanceapp.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>
#include <cstdlib>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// First field of a notification, so that a stray connection is ignored.
constexpr quint32 notificationMagic = 0x47534931; // "GSI1"
// A notification is a few command-line arguments; anything larger is dropped.
constexpr qint64 maxNotificationSize = 1 << 20;
// Unix socket paths are limited to about 108 bytes.
constexpr int maxSocketPathLength = 100;

QString userName()
{
#ifdef Q_OS_UNIX
    // The numeric user id needs no environment variable and contains nothing unsuitable for a file
    // name.
    return QString::number(::getuid());
#else
    QString name = qEnvironmentVariable("USERNAME");
    if (name.isEmpty())
        name = qEnvironmentVariable("USER");
    return name.isEmpty() ? QDir::home().dirName() : name;
#endif
}

// The user's runtime folder; a private folder under the temporary one when there is none.
QString userFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!folder.isEmpty() && QDir().mkpath(folder))
        return folder;
    // The user name in the path gives each user a separate folder, for example /tmp/Viewer-1000
    // for an application named Viewer.
    folder = QDir::tempPath() + QLatin1Char('/') + QCoreApplication::applicationName() + QLatin1Char('-') +
             userName();
    if (QDir().mkpath(folder))
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

} // namespace

// The application and organisation names go into the key, so they must be set before this object
// is constructed.
QSingleInstanceApp::QSingleInstanceApp(int &argc, char **argv, bool allowSecondary, Options options,
                                       int timeout, const QString &userData)
    : QApplication(argc, argv)
{
    m_perUser = !options.testFlag(System);
    m_folder = m_perUser ? userFolder() : QDir::tempPath();

    QByteArray identity = QCoreApplication::applicationName().toUtf8();
    // The line breaks keep the fields apart: "ab" and "c" give a different identity from "a" and
    // "bc".
    identity += '\n' + QCoreApplication::organizationName().toUtf8();
    identity += '\n' + QCoreApplication::organizationDomain().toUtf8();
    identity += '\n' + userData.toUtf8();
    if (m_perUser)
        identity += '\n' + userName().toUtf8();
    // 16 hex digits are the first 8 bytes of the hash, which keeps the key short enough for a
    // socket path.
    m_key =
        QCoreApplication::applicationName() + QLatin1Char('-') +
        QString::fromLatin1(QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex().left(16));

    // A running instance may be ending or not yet listening: try both until the time is up.
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (takeGuard())
            return;
        // Each attempt gets only what remains of the total: with a timeout of 1000 ms and 300 ms
        // gone, 700 ms. The lower bound of 0 matters because a negative timeout would make Qt wait
        // without limit.
        if (notifyRunningInstance(int(qMax<qint64>(0, timeout - clock.elapsed()))))
            break;
        // Checked after both attempts, so even a timeout of 0 tries the lock and the notification
        // once.
        if (clock.elapsed() >= timeout)
            break;
        QThread::msleep(10);
    }

    if (allowSecondary) {
        m_secondary = true;
        return;
    }
    // _Exit runs no destructors and flushes no stdio buffers, so pending output is written out
    // first.
    std::fflush(nullptr);
    std::_Exit(0);
}

QSingleInstanceApp::~QSingleInstanceApp()
{
    releaseGuard();
}

bool QSingleInstanceApp::isPrimary() const
{
    return m_lock != nullptr;
}

void QSingleInstanceApp::releaseGuard()
{
    // The server goes before the lock. In the reverse order a new instance could take the lock and
    // create its socket, which this deletion might then remove. Calling this again is harmless, as
    // both pointers are null afterwards.
    delete m_server; // removes the socket file
    m_server = nullptr;
    if (m_lock)
        m_lock->unlock();
    m_lock.reset();
}

namespace {

// Used by both the listening and the connecting side, which must arrive at the same name. When the
// full path is too long, the bare key is returned and Qt picks the location.
QString socketName(const QString &folder, const QString &key)
{
#ifdef Q_OS_UNIX
    const QString path = folder + QLatin1Char('/') + key + QStringLiteral(".socket");
    if (path.size() <= maxSocketPathLength)
        return path;
#else
    Q_UNUSED(folder);
#endif
    return key;
}

} // namespace

bool QSingleInstanceApp::takeGuard()
{
    auto lock = std::make_unique<QLockFile>(m_folder + QLatin1Char('/') + m_key + QStringLiteral(".lock"));
    // Only a live owner keeps the lock, however long it has been running.
    lock->setStaleLockTime(0);
    // Does not wait; the retries are left to the constructor's loop, which also tries to notify in
    // between.
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError)
            return false;
        // Without a usable folder there is no guard; starting beats locking the user out.
        qWarning("QSingleInstanceApp: cannot create the lock file in %s", qPrintable(m_folder));
        return true;
    }
    m_lock = std::move(lock);

    // A crashed instance leaves its socket behind.
    const QString name = socketName(m_folder, m_key);
    // Done only with the lock held, since it would otherwise cut off a running instance.
    QLocalServer::removeServer(name);
    m_server = new QLocalServer(this);
    // Must precede listen(), which applies the access rights when it creates the socket.
    // Machine-wide, other users' instances have to be able to connect.
    m_server->setSocketOptions(m_perUser ? QLocalServer::UserAccessOption : QLocalServer::WorldAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &QSingleInstanceApp::readConnection);
    // A failure here leaves the lock in place, so this is still the primary instance, but later
    // starts cannot reach it and wait out their timeout.
    if (!m_server->listen(name))
        qWarning("QSingleInstanceApp: cannot listen on %s: %s", qPrintable(name),
                 qPrintable(m_server->errorString()));
    return true;
}

bool QSingleInstanceApp::notifyRunningInstance(int timeout)
{
    QByteArray frame;
    {
        QDataStream out(&frame, QIODevice::WriteOnly);
        out << notificationMagic << QCoreApplication::arguments().join(QLatin1Char('\n')).toUtf8();
    }

    QElapsedTimer clock;
    clock.start();
    QLocalSocket socket;
    socket.connectToServer(socketName(m_folder, m_key));
    if (!socket.waitForConnected(timeout))
        return false;
    socket.write(frame);
    // No event loop is running yet, so the data is pushed out by blocking waits that share one
    // time limit with the connecting.
    while (socket.bytesToWrite() > 0) {
        const int left = timeout - int(clock.elapsed());
        if (left <= 0 || !socket.waitForBytesWritten(left))
            return false;
    }
    socket.disconnectFromServer();
    // True means the data was handed over; no answer is awaited.
    return true;
}

void QSingleInstanceApp::readConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto read = [this, socket] {
            if (socket->bytesAvailable() > maxNotificationSize) {
                socket->abort();
                return;
            }
            QDataStream in(socket);
            // The message may arrive in pieces. If it is incomplete, the transaction puts back
            // what was read, and the next readyRead starts again from the first field.
            in.startTransaction();
            quint32 magic = 0;
            QByteArray message;
            in >> magic >> message;
            if (!in.commitTransaction())
                return; // more to come
            socket->disconnectFromServer();
            if (magic != notificationMagic)
                return;
            const uint id = m_nextInstanceId++;
            emit instanceStarted();
            emit receivedMessage(id, message);
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        // Data that came in before the connection above was made may not be signalled again, so it
        // is read at once.
        if (socket->bytesAvailable() > 0)
            read();
    }
}
