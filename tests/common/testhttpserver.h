#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QUrl>

#include <functional>

class QTcpServer;
class QTcpSocket;

namespace testutil {

// One request as the server received it.
struct HttpRequest
{
    QByteArray method;
    QByteArray target;                    // path and query as sent, "/a/b?x=1"
    QByteArray path;                      // before the "?"
    QByteArray query;                     // after the "?", still percent-encoded
    QByteArray version;                   // "HTTP/1.1"
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    bool hasHeader(const QByteArray &name) const { return headers.contains(name.toLower()); }
};

// A scripted answer.
struct HttpResponse
{
    enum class Mode
    {
        Normal,  // status line, headers, Content-Length and the body at once
        Chunked, // Transfer-Encoding: chunked, no Content-Length, chunkSize bytes a chunk
        Trickle, // Content-Length of the full body, then one byte every intervalMs
        Silent,  // accepts the request and never answers
        Close,   // closes the connection without a byte
        Unframed, // no Content-Length: the body ends where the connection closes
    };

    int status = 200;
    QByteArray reason = "OK";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    Mode mode = Mode::Normal;
    int delayMs = 0;    // wait before the first byte of the answer
    int chunkSize = 7;  // Chunked
    int intervalMs = 0; // Trickle: between bytes; Chunked: between chunks

    static HttpResponse json(const QByteArray &body, int status = 200);
    static HttpResponse text(const QByteArray &body, int status = 200);
    static HttpResponse redirect(const QByteArray &location, int status = 302);
    static HttpResponse chunked(const QByteArray &body, int chunkSize = 7,
                                const QByteArray &contentType = "application/json");
    static HttpResponse trickle(const QByteArray &body, int intervalMs);
    static HttpResponse silent();
    static HttpResponse closed();
    static HttpResponse notFound();
    static HttpResponse unframed(const QByteArray &body);
};

// A small HTTP/1.1 server on 127.0.0.1 for tests, running in the thread that creates it
// (answers arrive while that thread runs an event loop). Every answer closes its connection.
class TestHttpServer : public QObject
{
    Q_OBJECT

public:
    explicit TestHttpServer(QObject *parent = nullptr);
    ~TestHttpServer() override;

    // Listens on a free port of 127.0.0.1; with a certificate and key, speaks TLS.
    bool listen();
    bool listenTls(const QSslCertificate &certificate, const QSslKey &key);

    quint16 port() const;
    // "http://127.0.0.1:<port>/" or "https://127.0.0.1:<port>/".
    QString baseAddress() const;
    // The base address followed by pathAndQuery without its leading "/".
    QUrl url(const QString &pathAndQuery = QStringLiteral("/")) const;

    // The answer for a path (compared without the query); unknown paths get 404.
    void setResponse(const QByteArray &path, const HttpResponse &response);
    // Decides every answer; overrides setResponse.
    void setHandler(std::function<HttpResponse(const HttpRequest &)> handler);

    QList<HttpRequest> requests() const { return m_requests; }
    int requestCount() const { return m_requests.size(); }
    // Connections accepted so far, including ones that never sent a full request.
    int connectionCount() const { return m_connections; }

    // A self-signed certificate for 127.0.0.1 made with the openssl tool; false when the
    // tool is missing or fails.
    static bool makeSelfSignedCertificate(QSslCertificate *certificate, QSslKey *key);

signals:
    void requestReceived(const testutil::HttpRequest &request);

private:
    void handleConnection(QTcpSocket *socket);
    void handleData(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const HttpRequest &request);
    void send(QTcpSocket *socket, const HttpResponse &response);

    QTcpServer *m_server = nullptr;
    bool m_tls = false;
    QSslCertificate m_certificate;
    QSslKey m_key;
    QMap<QByteArray, HttpResponse> m_responses;
    std::function<HttpResponse(const HttpRequest &)> m_handler;
    QList<HttpRequest> m_requests;
    int m_connections = 0;
};

} // namespace testutil
