/*
 * Receives HTTP requests on the loopback address, records each one, chooses an answer and writes
 * the response bytes to the socket itself. A write that carries an idempotency key first goes
 * through a table of earlier answers; everything else goes straight to the choice of answer, which
 * tries queued answers, then the attached stores, then the scripted routes. Writing the bytes by
 * hand is what lets an answer be late, cut short or never sent. Sockets left waiting are
 * remembered so that they can be dropped later. Routes and stores should be in place before the
 * requests that need them arrive.
 */
#include "support/fake_company_server.h"

#include "support/test_certificates.h"

#include "data/api/ostrel_http_transport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHttpServerRequest>
#include <QMetaEnum>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <stdexcept>

namespace erp::test {

namespace {

// Takes the name of the enum value and upper-cases it, so Get becomes "GET", the spelling that the
// route keys and the comparisons below use.
QByteArray methodText(QHttpServerRequest::Method method)
{
    const QMetaEnum meta = QMetaEnum::fromType<QHttpServerRequest::Method>();
    return QByteArray(meta.valueToKey(static_cast<int>(method))).toUpper();
}

// The hex digits are lower case, and a client's key is compared with them byte for byte.
QByteArray sha256Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The phrase is only for readers, as HTTP clients go by the number. A status that is not listed
// still gives a valid status line, with the word "Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 422:
        return "Unprocessable Entity";
    case 424:
        return "Failed Dependency";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

// If a header occurs more than once, the first one wins. An absent header and one with an empty
// value look the same here; hasHeader tells them apart.
QByteArray FakeRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

bool FakeRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// Throws on a body that is not valid JSON, so call it only where a well-formed body is expected.
nlohmann::ordered_json FakeRequest::json() const
{
    return nlohmann::ordered_json::parse(body.constBegin(), body.constEnd());
}

FakeCompanyServer::FakeCompanyServer(Security security, quint16 port) : m_security(security)
{
    // The certificate has to be set before listen(), so that the first connection is already
    // encrypted.
    if (security != Security::Plain) {
        const auto &certificates = TestCertificates::instance();
        if (security == Security::TrustedTls) {
            sslSetup(certificates.trustedCertificate, certificates.trustedKey);
        } else {
            sslSetup(certificates.untrustedCertificate, certificates.untrustedKey);
        }
    }
    m_port = listen(QHostAddress::LocalHost, port);
    // listen() reports failure as port 0, for example when the port is taken. Throwing here means
    // that a constructed server always has a real port.
    if (m_port == 0) {
        throw std::runtime_error("the fake company server could not listen on 127.0.0.1");
    }
}

FakeCompanyServer::~FakeCompanyServer()
{
    // Held sockets got no complete answer, so they are cut off here. The pointers turn null when
    // Qt deletes a socket, for instance after the client gave up, hence the check.
    for (const auto &socket : m_held) {
        if (socket) {
            socket->abort();
        }
    }
}

// Entries stay in the list after the abort. Calling this again is harmless, because a deleted
// socket reads as null and is skipped.
void FakeCompanyServer::dropHeldRequests()
{
    for (const auto &socket : m_held) {
        if (socket)
            socket->abort();
    }
}

QString FakeCompanyServer::address(const QString &path) const
{
    const QString scheme = m_security == Security::Plain ? QStringLiteral("http") : QStringLiteral("https");
    return scheme + QStringLiteral("://127.0.0.1:") + QString::number(m_port) + QLatin1Char('/') + path;
}

// "GET" and "health" give "GET /health". nextAnswer builds the same key from a received path,
// which already has its slash, so the two must stay alike.
QString FakeCompanyServer::routeKey(const QByteArray &method, const QString &path)
{
    return QString::fromLatin1(method) + QLatin1Char(' ') + QLatin1Char('/') + path;
}

void FakeCompanyServer::answer(const QByteArray &method, const QString &path, const FakeAnswer &answer)
{
    arranged(answer);
    m_routes[routeKey(method, path)].always = answer;
}

// Queued answers are used in the order they were added, one for each request.
void FakeCompanyServer::answerOnce(const QByteArray &method, const QString &path, const FakeAnswer &answer)
{
    arranged(answer);
    m_routes[routeKey(method, path)].once.append(answer);
}

// Looks at an answer when it is arranged, not when it is sent, so answers that a responder
// function returns later do not change the client's timeout. A timeout of zero leaves the client
// as it is.
void FakeCompanyServer::arranged(const FakeAnswer &answer) const
{
    const bool held = answer.kind == FakeAnswer::Kind::NoAnswer || answer.kind == FakeAnswer::Kind::WithholdRest;
    if (held && s_heldAnswerTimeout.count() > 0)
        OstrelHttpTransport::setRequestTimeoutForTesting(s_heldAnswerTimeout);
}

void FakeCompanyServer::answerWith(const QByteArray &method, const QString &path,
                                   std::function<FakeAnswer(const FakeRequest &)> responder)
{
    m_routes[routeKey(method, path)].responder = std::move(responder);
}

// Compares the path alone: the requests come back in order of arrival, whatever their method or
// query.
QList<FakeRequest> FakeCompanyServer::requestsTo(const QString &path) const
{
    QList<FakeRequest> found;
    for (const auto &request : m_requests) {
        if (request.path == QLatin1Char('/') + path) {
            found.append(request);
        }
    }
    return found;
}

// Records the request and tells the observer before choosing an answer, so refused and unanswered
// requests show up too. Returning true tells Qt that the request is dealt with, including those
// that get a 404.
bool FakeCompanyServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    FakeRequest recorded;
    recorded.method = methodText(request.method());
    recorded.path = request.url().path();
    // Keeps the percent escapes, so an encoded "&" inside a value is not mistaken for a separator
    // when queryItems() splits the text.
    recorded.query = request.url().query(QUrl::FullyEncoded);
    recorded.headers = request.headers();
    recorded.body = request.body();
    m_requests.append(recorded);
    if (m_observer)
        m_observer(recorded);

    const QByteArray key = recorded.header(QByteArrayLiteral("Idempotency-Key"));
    // A key on a GET is ignored, as only writes are replayed.
    if (!key.isEmpty() && recorded.method != "GET") {
        respond(socket, keyedAnswer(recorded, key));
    } else {
        respond(socket, nextAnswer(recorded));
    }
    return true;
}

void FakeCompanyServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    respond(socket, FakeAnswer::detail(404, "Not Found"));
}

// Picks the answer by priority: queued answers, then the stores, the import default, a responder
// function, the fixed answer and finally 404. A store that handles a route therefore hides a
// responder or fixed answer for it, while a queued answer can still override the store once.
FakeAnswer FakeCompanyServer::nextAnswer(const FakeRequest &request)
{
    auto found = m_routes.find(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path);
    if (found != m_routes.end() && !found->once.isEmpty()) {
        return found->once.takeFirst();
    }
    if (m_masters && m_masters->handles(request)) {
        return m_masters->answer(request);
    }
    if (m_jobCards && m_jobCards->handles(request)) {
        return m_jobCards->answer(request);
    }
    if (m_sales && m_sales->handles(request)) {
        return m_sales->answer(request);
    }
    if (m_v9Modules && m_v9Modules->handles(request)) {
        return m_v9Modules->answer(request);
    }
    if (request.method == "POST" && request.path.startsWith(QLatin1String("/api/v1/sync-import/")) &&
        (found == m_routes.end() || !found->always)) {
        // Imports create a record once; a replay of its key and body says
        // the server already holds it.
        const qint64 id = ++m_importedRecords;
        return FakeAnswer::json(201, {{"id", id}, {"created", true}})
            .storing(FakeAnswer::json(201, {{"id", id}, {"created", false}}));
    }
    if (found == m_routes.end()) {
        return FakeAnswer::detail(404, "Not Found");
    }
    if (found->responder) {
        return found->responder(request);
    }
    if (found->always) {
        return *found->always;
    }
    // Reached when a route was arranged with answerOnce alone and its queue is used up.
    return FakeAnswer::detail(404, "Not Found");
}

// Wraps nextAnswer for writes that carry a key. A replay returns before nextAnswer is called, so
// it uses up no queued answer and creates no second record.
FakeAnswer FakeCompanyServer::keyedAnswer(const FakeRequest &request, const QByteArray &key)
{
    const QByteArray bodyHash = sha256Hex(request.body);
    // Checked before the lookup, so a key that does not fit its body gets 400 even if it was used
    // before. Keys without one of these prefixes may be any text.
    for (const QByteArray &prefix : {QByteArrayLiteral("offline-"), QByteArrayLiteral("return-")}) {
        if (key.startsWith(prefix) && key != prefix + bodyHash) {
            return FakeAnswer::detail(400, "Idempotency-Key does not match the request body.");
        }
    }
    const auto stored = m_keyedWrites.constFind(key);
    if (stored != m_keyedWrites.constEnd()) {
        if (stored->bodyHash != bodyHash) {
            return FakeAnswer::detail(409, "Idempotency-Key was already used for a different request.");
        }
        return stored->answer;
    }
    FakeAnswer answer = nextAnswer(request);
    // An answer that brings its own replay version has that one saved; otherwise only a normal 2xx
    // answer is. Errors, held answers and delayed ones are not saved, so the client can retry with
    // the same key and reach nextAnswer again.
    if (answer.stored) {
        m_keyedWrites.insert(key, StoredWrite{bodyHash, *answer.stored});
    } else if (answer.kind == FakeAnswer::Kind::Respond && answer.status >= 200 && answer.status < 300) {
        m_keyedWrites.insert(key, StoredWrite{bodyHash, answer});
    }
    return answer;
}

void FakeCompanyServer::respond(QTcpSocket *socket, const FakeAnswer &answer)
{
    if (answer.kind == FakeAnswer::Kind::NoAnswer) {
        m_held.append(QPointer<QTcpSocket>(socket));
        return;
    }
    if (answer.kind == FakeAnswer::Kind::Delayed) {
        // The answer is only a reference and may be gone when the timer fires, so the shared
        // pointer is copied into the callback. With the socket as context, the callback is dropped
        // if the socket is deleted first.
        const std::shared_ptr<FakeAnswer> later = answer.later;
        QTimer::singleShot(answer.delayMs, socket, [this, socket, later] { respond(socket, *later); });
        return;
    }
    // Shared because streaming goes on after this call returns. The file is opened only for
    // StreamFile.
    auto file = std::make_shared<QFile>(answer.filePath);
    if (answer.kind == FakeAnswer::Kind::StreamFile && !file->open(QIODevice::ReadOnly)) {
        throw std::runtime_error("the fake company server cannot read the file it should serve");
    }
    // The length is that of the full body even when less is sent. CloseMidBody with a 100-byte
    // body announces 100 and sends 50, which is how the client can tell that the answer was cut
    // off.
    const qint64 length = answer.kind == FakeAnswer::Kind::StreamFile ? file->size() : answer.body.size();
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) + "\r\n";
    head += "Content-Type: " + answer.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    for (const auto &[name, value] : answer.headers) {
        head += name + ": " + value + "\r\n";
    }
    head += "\r\n";
    if (answer.kind == FakeAnswer::Kind::WithholdRest) {
        socket->write(head + answer.body.left(answer.sentBytes));
        m_held.append(QPointer<QTcpSocket>(socket));
        return;
    }
    if (answer.kind == FakeAnswer::Kind::StreamFile) {
        socket->write(head);
        streamFile(socket, file);
        return;
    }
    if (answer.kind == FakeAnswer::Kind::CloseMidBody) {
        socket->write(head + answer.body.left(answer.body.size() / 2));
        socket->flush();
        socket->disconnectFromHost();
        return;
    }
    socket->write(head + answer.body);
}

void FakeCompanyServer::streamFile(QTcpSocket *socket, const std::shared_ptr<QFile> &file)
{
    // Keeps about a megabyte queued on the socket and tops it up as it drains.
    constexpr qint64 kQueued = 1024 * 1024;
    // A new piece is read only while less than the limit is queued, so the queue can pass it by
    // less than one piece. A large file starts with four pieces of 256 KiB on a plain socket.
    constexpr qint64 kPiece = 256 * 1024;
    auto *tls = qobject_cast<QSslSocket *>(socket);
    // A TLS socket counts its plain and its encrypted bytes apart.
    auto queued = [socket, tls] { return socket->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0); };
    // The connections below keep copies of this function, and with them the file, until the socket
    // is deleted. An empty read means the end of the file or a read error; closing the file then
    // makes later calls do nothing.
    auto pump = [socket, file, queued] {
        while (file->isOpen() && queued() < kQueued) {
            const QByteArray piece = file->read(kPiece);
            if (piece.isEmpty()) {
                file->close();
                break;
            }
            socket->write(piece);
        }
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
    // Encrypted bytes can drain without a plain bytesWritten, so both signals have to top up the
    // queue.
    if (tls) {
        QObject::connect(tls, &QSslSocket::encryptedBytesWritten, socket, pump);
    }
    pump();
}

} // namespace erp::test
