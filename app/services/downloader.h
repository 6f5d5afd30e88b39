#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
namespace Ui {
class Downloader;
}

// The window that downloads an accepted update into the download folder (as the file name
// followed by ".part" until the transfer ends), shows its progress, size and remaining time,
// and offers to start the installer once its signature verifies. Owned by an Updater.
// GUI thread only.
class Downloader : public QWidget
{
    Q_OBJECT

public:
    explicit Downloader(QWidget *parent = nullptr);
    ~Downloader() override;

    void setDownloadDir(const QString &dir);
    QString downloadDir() const; // absolute path
    bool useCustomInstallProcedures() const { return m_customInstallProcedures; }
    bool mandatoryUpdate() const { return m_mandatoryUpdate; }
    QString urlId() const { return m_urlId; }
    QString fileName() const { return m_fileName; }
    QString userAgentString() const { return m_userAgent; }

    // Ed25519 key (32 bytes) that installers must be signed with; the build setting by default.
    QByteArray publicKey() const { return m_publicKey; }
    void setPublicKey(const QByteArray &key) { m_publicKey = key; }

    // Starts a verified installer (its full path); the default starts it detached.
    using StartFunction = std::function<bool(const QString &program)>;
    void setStartFunction(StartFunction start);
    // Ends the application (cancelled or failed mandatory update, started installer); the
    // default is QCoreApplication::quit().
    using QuitFunction = std::function<void()>;
    void setQuitFunction(QuitFunction quit);

    // "%1 bytes", "%1 KB" or "%1 MB", rounded down.
    static QString sizeText(qint64 bytes);
    // The estimate after "Time remaining: ", in hours, minutes or seconds.
    static QString timeRemainingText(double seconds);
    // The plain file name that a caller's name is reduced to: no folders, query or fragment,
    // no characters that Windows reserves; "QSU_Update.bin" when nothing usable is left or
    // the name is one of the application's own files.
    static QString safeFileName(const QString &name);

    static constexpr int maxRedirects = 5;

public slots:
    void setUrlId(const QString &url);
    void startDownload(const QUrl &url);
    void setFileName(const QString &file);
    void setUserAgentString(const QString &agent);
    void setUseCustomInstallProcedures(bool custom);
    void setMandatoryUpdate(bool mandatory_update);

signals:
    void downloadFinished(const QString &url, const QString &filepath);

private slots:
    void finished();
    bool openDownload();
    void installUpdate();
    void cancelDownload();
    void writeFile(qlonglong received, qlonglong total);
    void calculateSizes(qlonglong received, qlonglong total);
    void updateProgress(qlonglong received, qlonglong total);
    void calculateTimeRemaining(qlonglong received, qlonglong total);
    void clearUp();

private:
    enum class Stage
    {
        Installer, // the installer's own bytes
        Signature, // its detached signature, kept in memory
    };

    void beginTransfer(const QUrl &url);
    void request(const QUrl &url);
    // The address a redirection of the current reply leads to, or an empty one when it may
    // not be followed (too many hops, HTTPS to HTTP, not HTTP at all).
    QUrl redirectTarget(const QByteArray &location);
    void signatureFinished();
    void complete();
    void fail(const QString &text, const QString &detail = QString());
    void removePartialFile();
    void quitApplication();
    QString finalPath() const;
    QString partialPath() const;

    QString m_urlId;
    qint64 m_startTime = 0;
    QDir m_downloadDir;
    QString m_fileName;
    std::unique_ptr<Ui::Downloader> m_ui;
    QNetworkReply *m_reply = nullptr;
    QString m_userAgent;
    bool m_customInstallProcedures = false;
    bool m_mandatoryUpdate = false;
    QNetworkAccessManager *m_manager;

    Stage m_stage = Stage::Installer;
    QUrl m_sourceUrl;    // as given to startDownload; the signature lies beside it
    QUrl m_currentUrl;   // of the current reply
    int m_redirects = 0; // followed since the current stage began
    bool m_writeFailed = false;
    bool m_declined = false;
    QByteArray m_signature;
    QByteArray m_publicKey;
    StartFunction m_start;
    QuitFunction m_quit;
};
