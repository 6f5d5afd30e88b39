/*
 * Serves fixed or computed HTTP responses on a loopback port, plain or over TLS, with one request
 * per connection. A new socket goes to handleConnection, handleData collects bytes until a request
 * is whole, answer picks the response and send writes it in the way its mode asks for. What
 * belongs to one connection is kept in dynamic properties of its socket. The port is known only
 * after listen or listenTls, so addresses have to be asked for after that. Signals and timers
 * drive it all, so the thread's event loop must run.
 */
#include "testhttpserver.h"

#include "testutil.h"

#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QProcess>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

namespace testutil {

namespace {

// Hands out QSslSocket connections that start the server side of the handshake.
class TlsServer : public QTcpServer
{
public:
    TlsServer(const QSslCertificate &certificate, const QSslKey &key, QObject *parent)
        : QTcpServer(parent), m_certificate(certificate), m_key(key)
    {}

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            // The socket was not queued yet, so nextPendingConnection does not hand out one
            // without a connection.
            delete socket;
            return;
        }
        socket->setLocalCertificate(m_certificate);
        socket->setPrivateKey(m_key);
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        addPendingConnection(socket);
        // Certificate and key have to be set before the handshake starts. The socket is already
        // queued, so handleConnection can attach to it while the handshake is still under way.
        socket->startServerEncryption();
    }

private:
    QSslCertificate m_certificate;
    QSslKey m_key;
};

// Names of the dynamic properties on each socket: the bytes received so far, and whether its one
// request has been taken.
const char *connectionBufferProperty = "testHttpBuffer";
const char *connectionAnsweredProperty = "testHttpAnswered";

// Leaves out the blank line that ends the head, so that send can first add the framing header its
// mode needs.
QByteArray statusHead(const HttpResponse &response)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + response.reason + "\r\n";
    for (const auto &header : response.headers)
        head += header.first + ": " + header.second + "\r\n";
    head += "Connection: close\r\n";
    return head;
}

} // namespace

HttpResponse HttpResponse::json(const QByteArray &body, int status)
{
    HttpResponse response;
    response.status = status;
    response.reason = status == 200 ? "OK" : "Status";
    response.headers = {{"Content-Type", "application/json"}};
    response.body = body;
    return response;
}

HttpResponse HttpResponse::text(const QByteArray &body, int status)
{
    HttpResponse response = json(body, status);
    // Replaces the whole list, so the JSON type set by json does not go out as well.
    response.headers = {{"Content-Type", "text/plain"}};
    return response;
}

HttpResponse HttpResponse::redirect(const QByteArray &location, int status)
{
    HttpResponse response;
    response.status = status;
    response.reason = "Found";
    response.headers = {{"Location", location}};
    return response;
}

HttpResponse HttpResponse::chunked(const QByteArray &body, int chunkSize, const QByteArray &contentType)
{
    HttpResponse response;
    response.mode = Mode::Chunked;
    response.headers = {{"Content-Type", contentType}};
    response.body = body;
    response.chunkSize = chunkSize;
    return response;
}

// The head goes out at once, then one body byte per interval: 20 bytes at 50 ms take about a
// second.
HttpResponse HttpResponse::trickle(const QByteArray &body, int intervalMs)
{
    HttpResponse response = json(body);
    response.mode = Mode::Trickle;
    response.intervalMs = intervalMs;
    return response;
}

// The request is still read and recorded, but no byte goes back and the server leaves the
// connection open.
HttpResponse HttpResponse::silent()
{
    HttpResponse response;
    response.mode = Mode::Silent;
    return response;
}

HttpResponse HttpResponse::closed()
{
    HttpResponse response;
    response.mode = Mode::Close;
    return response;
}

HttpResponse HttpResponse::notFound()
{
    HttpResponse response = text("not found", 404);
    response.reason = "Not Found";
    return response;
}

// States neither a length nor chunks, so only the end of the connection marks the end of the body.
HttpResponse HttpResponse::unframed(const QByteArray &body)
{
    HttpResponse response = json(body);
    response.mode = Mode::Unframed;
    return response;
}

TestHttpServer::TestHttpServer(QObject *parent) : QObject(parent) {}

TestHttpServer::~TestHttpServer()
{
    // Sockets are children of the server; drop them before the handlers they call into.
    delete m_server;
}

// Port 0 lets the system choose a free port. A repeated call drops the former server and its
// sockets but keeps the responses and the recorded requests.
bool TestHttpServer::listen()
{
    delete m_server;
    m_tls = false;
    m_server = new QTcpServer(this);
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        // Several sockets may be waiting, so the queue is emptied on each signal.
        while (QTcpSocket *socket = m_server->nextPendingConnection())
            handleConnection(socket);
    });
    return m_server->listen(QHostAddress::LocalHost, 0);
}

bool TestHttpServer::listenTls(const QSslCertificate &certificate, const QSslKey &key)
{
    delete m_server;
    m_tls = true;
    m_server = new TlsServer(certificate, key, this);
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server->nextPendingConnection())
            handleConnection(socket);
    });
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 TestHttpServer::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

QString TestHttpServer::baseAddress() const
{
    // The literal address matches the subjectAltName that makeSelfSignedCertificate writes, which
    // a client's host check compares.
    return QStringLiteral("%1://127.0.0.1:%2/")
        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port());
}

QUrl TestHttpServer::url(const QString &pathAndQuery) const
{
    QString rest = pathAndQuery;
    // The base address ends in a slash, so "/a?x=1" and "a?x=1" give the same URL.
    if (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    return QUrl(baseAddress() + rest);
}

// The path is compared exactly but without the query: a response for "/a" also answers "/a?x=1".
void TestHttpServer::setResponse(const QByteArray &path, const HttpResponse &response)
{
    m_responses.insert(path, response);
}

// While a handler is set, responses from setResponse are ignored; an empty function brings them
// back.
void TestHttpServer::setHandler(std::function<HttpResponse(const HttpRequest &)> handler)
{
    m_handler = std::move(handler);
}

void TestHttpServer::handleConnection(QTcpSocket *socket)
{
    ++m_connections;
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { handleData(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Bytes that came in before readyRead was connected would otherwise wait for the next arrival.
    if (socket->bytesAvailable() > 0)
        handleData(socket);
}

void TestHttpServer::handleData(QTcpSocket *socket)
{
    QByteArray buffer = socket->property(connectionBufferProperty).toByteArray() + socket->readAll();
    // Bytes after the first request are read and dropped, so a connection gets one answer at most.
    if (socket->property(connectionAnsweredProperty).toBool())
        return;
    socket->setProperty(connectionBufferProperty, buffer);

    const int headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    HttpRequest request;
    // value() gives an empty array for a missing part, so a short request line leaves fields empty
    // instead of reading past the list.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    request.version = requestLine.value(2);
    const int question = request.target.indexOf('?');
    request.path = question < 0 ? request.target : request.target.left(question);
    request.query = question < 0 ? QByteArray() : request.target.mid(question + 1);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        // Lines without a name before the colon are skipped. Names are stored in lower case, as
        // header names ignore case.
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                   lines[i].mid(colon + 1).trimmed());
    }
    // A missing or unreadable length counts as 0. With headEnd 100 and length 5, the body is bytes
    // 104 to 108, so the parse waits until 109 bytes are there.
    const int length = request.headers.value("content-length", "0").toInt();
    if (buffer.size() - (headEnd + 4) < length)
        return;
    request.body = buffer.mid(headEnd + 4, length);

    // Marked before the signal and the handler run, so that bytes arriving while either spins the
    // event loop are not parsed as a second request.
    socket->setProperty(connectionAnsweredProperty, true);
    socket->setProperty(connectionBufferProperty, QVariant());
    m_requests.append(request);
    emit requestReceived(request);
    answer(socket, request);
}

void TestHttpServer::answer(QTcpSocket *socket, const HttpRequest &request)
{
    HttpResponse response;
    if (m_handler)
        response = m_handler(request);
    else
        response = m_responses.value(request.path, HttpResponse::notFound());

    // The socket is the timer's context, so a delayed answer is dropped if the socket is deleted
    // first.
    if (response.delayMs > 0)
        QTimer::singleShot(response.delayMs, socket, [this, socket, response] { send(socket, response); });
    else
        send(socket, response);
}

void TestHttpServer::send(QTcpSocket *socket, const HttpResponse &response)
{
    switch (response.mode) {
    case HttpResponse::Mode::Silent:
        return;
    case HttpResponse::Mode::Close:
        socket->disconnectFromHost();
        return;
    case HttpResponse::Mode::Normal:
        socket->write(statusHead(response) + "Content-Length: " + QByteArray::number(response.body.size()) +
                      "\r\n\r\n" + response.body);
        // Closes only after the written data has gone out, so it may follow write directly.
        socket->disconnectFromHost();
        return;
    case HttpResponse::Mode::Unframed:
        socket->write(statusHead(response) + "\r\n" + response.body);
        socket->disconnectFromHost();
        return;
    case HttpResponse::Mode::Chunked: {
        socket->write(statusHead(response) + "Transfer-Encoding: chunked\r\n\r\n");
        QList<QByteArray> pieces;
        // A step of 0 would keep the loop from advancing.
        const int size = qMax(1, response.chunkSize);
        for (int at = 0; at < response.body.size(); at += size) {
            const QByteArray piece = response.body.mid(at, size);
            // The size is in hexadecimal: "hello" in chunks of 2 gives sizes 2, 2 and 1, and a
            // chunk of 16 bytes is headed "10".
            pieces.append(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
        }
        // The closing chunk is in the list too, so even an empty body leaves the timer one piece
        // to write.
        pieces.append("0\r\n\r\n");
        if (response.intervalMs <= 0) {
            for (const QByteArray &piece : pieces)
                socket->write(piece);
            socket->disconnectFromHost();
            return;
        }
        auto *timer = new QTimer(socket);
        // Shared, because the position must outlive this call and a lambda cannot change what it
        // captured by value.
        auto next = std::make_shared<int>(0);
        connect(timer, &QTimer::timeout, socket, [socket, timer, pieces, next] {
            socket->write(pieces[(*next)++]);
            if (*next == pieces.size()) {
                timer->stop();
                socket->disconnectFromHost();
            }
        });
        timer->start(response.intervalMs);
        return;
    }
    case HttpResponse::Mode::Trickle: {
        socket->write(statusHead(response) + "Content-Length: " + QByteArray::number(response.body.size()) +
                      "\r\n\r\n");
        auto *timer = new QTimer(socket);
        auto next = std::make_shared<int>(0);
        const QByteArray body = response.body;
        connect(timer, &QTimer::timeout, socket, [socket, timer, body, next] {
            if (*next < body.size())
                socket->write(body.mid((*next)++, 1));
            // Tested after the write, so the connection closes on the tick of the last byte, and
            // on the first tick for an empty body.
            if (*next >= body.size()) {
                timer->stop();
                socket->disconnectFromHost();
            }
        });
        timer->start(qMax(1, response.intervalMs));
        return;
    }
    }
}

bool TestHttpServer::makeSelfSignedCertificate(QSslCertificate *certificate, QSslKey *key)
{
    if (!QSslSocket::supportsSsl())
        return false;
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        return false;
    QTemporaryDir dir;
    if (!dir.isValid())
        return false;
    const QString keyPath = dir.filePath(QStringLiteral("key.pem"));
    const QString certPath = dir.filePath(QStringLiteral("cert.pem"));
    QProcess process;
    // The key is written without a passphrase, so QSslKey can load it directly; its type has to
    // agree with the QSsl::Ec below.
    process.start(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                            QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                            QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certPath,
                            QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                            QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                            QStringLiteral("subjectAltName=IP:127.0.0.1")});
    if (!process.waitForFinished(waitBound(30000)) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return false;
    // Both files are read before return, as the temporary directory goes with its object.
    QFile keyFile(keyPath);
    QFile certFile(certPath);
    if (!keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly))
        return false;
    *key = QSslKey(keyFile.readAll(), QSsl::Ec);
    *certificate = QSslCertificate(certFile.readAll());
    return !key->isNull() && !certificate->isNull();
}

} // namespace testutil
