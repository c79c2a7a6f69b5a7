#include "support/held_tls_listener.h"

#include "support/test_certificates.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QList>
#include <QSslSocket>
#include <QTcpServer>

#include <algorithm>
#include <stdexcept>

namespace erp::test {

namespace {

// Takes connections at once but starts their handshakes only when told.
class TlsServer : public QTcpServer {
public:
    explicit TlsServer(std::atomic<int> &connections) : m_connections(connections) {}

    void startHandshakes()
    {
        const TestCertificates &certificates = TestCertificates::instance();
        for (QSslSocket *socket : std::exchange(m_waiting, {})) {
            socket->setLocalCertificate(certificates.trustedCertificate);
            socket->setPrivateKey(certificates.trustedKey);
            // The request is read and dropped: no answer ever goes back.
            QObject::connect(socket, &QSslSocket::readyRead, socket, [socket] { socket->readAll(); });
            socket->startServerEncryption();
        }
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // Nothing is read before the handshake starts: the client's first
        // message waits in the socket.
        m_waiting.append(socket);
        ++m_connections;
    }

private:
    std::atomic<int> &m_connections;
    QList<QSslSocket *> m_waiting;
};

// The ids of the threads Qt's network access runs requests on.
QStringList networkThreadIds()
{
    // Qt names its network thread "QNetworkAccessManager thread"; the
    // system keeps the first 15 bytes of a thread's name.
    QStringList ids;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(task + QStringLiteral("/comm")));
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "QNetworkAccessM")
            ids.append(task);
    }
    return ids;
}

// True while one of these threads sleeps on a futex: waiting on another
// thread, as opposed to polling its sockets for the next event.
bool aThreadWaits(const QStringList &ids)
{
#if defined(__x86_64__)
    const QByteArray futex = "202";
#elif defined(__aarch64__)
    const QByteArray futex = "98";
#else
    const QByteArray futex;
#endif
    for (const QString &id : ids) {
        QFile call(QStringLiteral("/proc/self/task/") + id + QStringLiteral("/syscall"));
        if (call.open(QIODevice::ReadOnly) && call.readAll().split(' ').value(0).trimmed() == futex)
            return true;
    }
    return false;
}

} // namespace

HeldTlsListener::HeldTlsListener() : m_threadsBefore(networkThreadIds())
{
    // The certificates are made on the caller's thread, before the listener
    // needs them.
    static_cast<void>(TestCertificates::instance());
    setObjectName(QStringLiteral("held-tls"));
    start();
    QDeadlineTimer deadline(10000);
    while (m_port.load() == 0 && !m_failed.load() && !deadline.hasExpired())
        QThread::msleep(5);
    if (m_port.load() == 0)
        throw std::runtime_error("the held TLS listener could not listen on 127.0.0.1");
}

HeldTlsListener::~HeldTlsListener()
{
    quit();
    wait();
}

QString HeldTlsListener::address(const QString &path) const
{
    return QStringLiteral("https://127.0.0.1:") + QString::number(m_port.load()) + QLatin1Char('/') + path;
}

bool HeldTlsListener::holdClientAtHandshake(int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (connections() == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (connections() == 0)
        return false;
    // From here this thread takes no event; the handshake runs between the
    // listener's thread and the client's.
    auto *server = m_server.load();
    QMetaObject::invokeMethod(
        server, [server] { static_cast<TlsServer *>(server)->startHandshakes(); }, Qt::QueuedConnection);
    while (!deadline.hasExpired()) {
        // A lock taken for a moment is no wait: the thread must still wait a
        // little later.
        if (aThreadWaits(clientThreads())) {
            QThread::msleep(50);
            if (aThreadWaits(clientThreads()))
                return true;
        }
        QThread::msleep(5);
    }
    return false;
}

QStringList HeldTlsListener::clientThreads() const
{
    QStringList started;
    for (const QString &id : networkThreadIds())
        if (!m_threadsBefore.contains(id))
            started.append(id);
    return started;
}

bool HeldTlsListener::threadsEnd(const QStringList &ids, int milliseconds)
{
    const auto running = [&ids] {
        return std::any_of(ids.begin(), ids.end(), [](const QString &id) {
            return QFileInfo::exists(QStringLiteral("/proc/self/task/") + id);
        });
    };
    QDeadlineTimer deadline(milliseconds);
    while (running() && !deadline.hasExpired())
        QThread::msleep(10);
    return !running();
}

void HeldTlsListener::run()
{
    TlsServer server(m_connections);
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        m_failed = true;
        return;
    }
    m_server = &server;
    m_port = server.serverPort();
    exec();
    m_server = nullptr;
}

} // namespace erp::test
