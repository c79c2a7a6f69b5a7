#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>

namespace erp::test {

// An HTTPS listener on 127.0.0.1 that runs on a thread of its own: it takes
// a connection, completes its TLS handshake with the test authority's
// certificate when the test says so, and never answers. Off the test's
// thread, the client's handshake ends while the test's event loop stands
// still, so a test can close the client at the moment the client's network
// thread waits on the test's thread.
class HeldTlsListener : public QThread {
public:
    HeldTlsListener();
    ~HeldTlsListener() override;
    HeldTlsListener(const HeldTlsListener &) = delete;
    HeldTlsListener &operator=(const HeldTlsListener &) = delete;

    // "https://127.0.0.1:<port>/" followed by the path.
    QString address(const QString &path = QString()) const;
    // Connections taken.
    int connections() const { return m_connections.load(); }

    // Runs the calling thread's events until a client connected, then stands
    // still (no events), lets the handshake go on and waits until the
    // client's network thread waits on the calling thread: the handshake is
    // done and it waits to tell of it. False when either did not come.
    bool holdClientAtHandshake(int milliseconds = 30000);

    // The ids of the threads that Qt's network access runs requests on and
    // that started after this listener.
    QStringList clientThreads() const;
    // Waits, without running the calling thread's events, until none of
    // these threads runs; false when one still runs after the time.
    static bool threadsEnd(const QStringList &ids, int milliseconds = 30000);

protected:
    void run() override;

private:
    std::atomic<QObject *> m_server{nullptr};
    std::atomic<quint16> m_port{0};
    std::atomic<bool> m_failed{false};
    std::atomic<int> m_connections{0};
    QStringList m_threadsBefore;
};

} // namespace erp::test
