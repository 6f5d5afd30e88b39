#pragma once

#include <QApplication>
#include <QByteArray>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

// The application object and a guard that keeps one instance of the program running per
// user (or per machine). The running instance holds a lock file, which a crashed instance
// leaves behind as a stale lock that the next start takes over, and listens on a local
// socket beside it. A new instance tells the running one that it started and, unless
// secondaries are allowed, ends its process at once with exit status 0 inside the
// constructor. Both files live in the user's runtime folder (a per-user temporary folder
// when there is none). GUI thread only.
class QSingleInstanceApp : public QApplication
{
    Q_OBJECT

public:
    enum Option
    {
        User = 0x1,   // one instance per user
        System = 0x2, // one instance per machine
    };
    Q_DECLARE_FLAGS(Options, Option)

    // Takes the guard or notifies the running instance, waiting at most timeout ms for it.
    // userData joins the key, so instances with other user data do not meet.
    QSingleInstanceApp(int &argc, char **argv, bool allowSecondary = false, Options options = User,
                       int timeout = 1000, const QString &userData = {});
    ~QSingleInstanceApp() override;

    // True while this process holds the guard.
    bool isPrimary() const;
    // True when another instance held the guard and secondaries are allowed.
    bool isSecondary() const { return m_secondary; }

    // Gives the guard up before the process ends, so that a new instance can take it.
    void releaseGuard();

    // The folder of the lock file and the socket, and their common name.
    QString guardFolder() const { return m_folder; }
    QString guardKey() const { return m_key; }

signals:
    // In the running instance, when another one started; receivedMessage follows with its
    // command-line arguments, one per line.
    void instanceStarted();
    void receivedMessage(uint instanceId, QByteArray message);

private:
    bool takeGuard();
    bool notifyRunningInstance(int timeout);
    void readConnection();

    QString m_folder;
    QString m_key;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr; // child of this
    bool m_perUser = true;
    bool m_secondary = false;
    uint m_nextInstanceId = 1;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(QSingleInstanceApp::Options)
