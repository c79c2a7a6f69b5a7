/*
 * Checks what a program start does when another may already be running: run, raise the other's
 * window and end, or give up with a message. A free lock lets the start run; a taken one makes it
 * ask the holder over a local socket, and a hidden or silent holder is waited for until the lock
 * wait is over. The first tests use a scripted server and a lock held here or in a child process.
 * The later ones let the real server and client talk to each other.
 */
#include "child_lock_holder.h"

#include "platform/instance_activation_client.h"
#include "platform/instance_activation_server.h"
#include "platform/single_instance_startup.h"
#include "support/test_environment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace erp {
namespace {

using Decision = SingleInstanceStartup::Decision;
using Answer = InstanceActivationClient::Answer;

// The running instance as a second start meets it: a local server that reads
// one request line and answers with a fixed reply (or stays silent).
class FakeRunningInstance : public QObject {
public:
    // Everything after listen() happens in slots on this thread, so the fake answers only while
    // the code under test lets events run. removeServer() first clears a socket file that would
    // make listen() fail.
    FakeRunningInstance(const QString &serverName, QByteArray reply) : m_reply(std::move(reply))
    {
        QLocalServer::removeServer(serverName);
        EXPECT_TRUE(m_server.listen(serverName)) << m_server.errorString().toStdString();
        connect(&m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                    // readyRead may bring part of a line; the bytes stay in the socket's buffer
                    // until the newline is there.
                    if (!socket->canReadLine())
                        return;
                    m_requests.append(socket->readLine());
                    // The connection stays open without a reply, so the client has to run into its
                    // own time-out.
                    if (m_reply.isEmpty())
                        return;
                    socket->write(m_reply);
                    // Closes only after the reply still in the write buffer has gone out.
                    socket->disconnectFromServer();
                });
            }
        });
    }

    QList<QByteArray> requests() const { return m_requests; }

private:
    QLocalServer m_server;
    QByteArray m_reply;
    QList<QByteArray> m_requests;
};

class SingleInstanceStartupTest : public ::testing::Test {
protected:
    QString lockPath() const { return test::testHome() + QStringLiteral("/erp.lock"); }
    QString serverName() const { return test::testHome() + QStringLiteral("/erp.sock"); }

    // Holds the lock in this process, as the running instance would.
    void holdLockHere()
    {
        m_holder = std::make_unique<SingleInstanceLock>(lockPath());
        ASSERT_TRUE(m_holder->open());
        ASSERT_EQ(m_holder->tryAcquire(), SingleInstanceLock::State::Acquired);
    }

    // Stays null where nobody or a child process holds the lock; otherwise it keeps the lock taken
    // until the fixture is destroyed.
    std::unique_ptr<SingleInstanceLock> m_holder;
};

TEST_F(SingleInstanceStartupTest, FirstStartTakesTheLockAndRuns)
{
    SingleInstanceLock lock(lockPath());
    // The startup object is a temporary that works on the caller's lock, so the lock is still held
    // after it has gone.
    const auto outcome = SingleInstanceStartup(lock, serverName()).run();
    EXPECT_EQ(outcome.decision, Decision::Run);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(outcome.message.isEmpty());
    EXPECT_TRUE(lock.isHeld());
}

TEST_F(SingleInstanceStartupTest, VisibleRunningInstanceIsRaisedAndThisStartEndsAtOnce)
{
    holdLockHere();
    FakeRunningInstance running(serverName(), InstanceActivationServer::visibleReply());

    SingleInstanceLock lock(lockPath());
    QElapsedTimer clock;
    clock.start();
    const auto outcome = SingleInstanceStartup(lock, serverName()).run();

    EXPECT_EQ(outcome.decision, Decision::RaisedRunning);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(outcome.message.isEmpty());
    EXPECT_FALSE(lock.isHeld());
    EXPECT_EQ(running.requests(), QList<QByteArray>{InstanceActivationServer::raiseRequest()});
    // No wait for the lock.
    EXPECT_LT(clock.elapsed(), SingleInstanceStartup::kLockWaitMs);
}

TEST_F(SingleInstanceStartupTest, HiddenInstanceThatKeepsTheLockMakesThisStartGiveUp)
{
    holdLockHere();
    FakeRunningInstance running(serverName(), InstanceActivationServer::hiddenReply());

    SingleInstanceLock lock(lockPath());
    QElapsedTimer clock;
    clock.start();
    // The third argument is the lock wait in milliseconds, cut down here because the holder never
    // lets go and the wait runs in full.
    const auto outcome = SingleInstanceStartup(lock, serverName(), 300).run();

    EXPECT_EQ(outcome.decision, Decision::Busy);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.message, QStringLiteral("ERP is still starting or finishing its backup. Try again shortly."));
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_FALSE(lock.isHeld());
    // The running instance is asked once, not again during the wait.
    EXPECT_EQ(running.requests().size(), 1);
}

TEST_F(SingleInstanceStartupTest, HiddenInstanceThatEndsWithinTheWaitLetsThisStartRun)
{
    // The child lets go after 400 ms, within the default wait. The fake would go on saying hidden,
    // so it is the freed lock that decides, not a new reply.
    test::ChildLockHolder closingInstance(lockPath(), 400);
    ASSERT_TRUE(closingInstance.holds());
    FakeRunningInstance running(serverName(), InstanceActivationServer::hiddenReply());

    SingleInstanceLock lock(lockPath());
    const auto outcome = SingleInstanceStartup(lock, serverName()).run();

    EXPECT_EQ(outcome.decision, Decision::Run);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(lock.isHeld());
}

// Before the running instance listens, or while it cannot answer, the second
// start treats it as not visible and waits for the lock.
TEST_F(SingleInstanceStartupTest, InstanceThatDoesNotAnswerIsWaitedForLikeAHiddenOne)
{
    holdLockHere();
    {
        SingleInstanceLock lock(lockPath());
        // Nothing listens in this round. The two numbers are the lock wait and the answer
        // time-out, in that order.
        const auto outcome = SingleInstanceStartup(lock, serverName(), 200, 200).run();
        EXPECT_EQ(outcome.decision, Decision::Busy);
        EXPECT_EQ(outcome.exitCode, 1);
    }
    FakeRunningInstance silent(serverName(), QByteArray());
    SingleInstanceLock lock(lockPath());
    QElapsedTimer clock;
    clock.start();
    const auto outcome = SingleInstanceStartup(lock, serverName(), 200, 200).run();
    EXPECT_EQ(outcome.decision, Decision::Busy);
    // 200 ms for the answer and 200 ms for the lock make 400; the bound leaves 50 ms of slack.
    EXPECT_GE(clock.elapsed(), 350); // the answer time-out, then the lock wait
    EXPECT_EQ(silent.requests().size(), 1);
}

TEST_F(SingleInstanceStartupTest, LockThatCannotBeCreatedEndsTheStart)
{
    // An empty key and a path in a missing folder both make open() fail. That must end as
    // LockFailed with its own message, not as Busy, since no other instance is involved.
    for (const QString &key : {QString(), test::testHome() + QStringLiteral("/missing/erp.lock")}) {
        SingleInstanceLock lock(key);
        const auto outcome = SingleInstanceStartup(lock, serverName()).run();
        EXPECT_EQ(outcome.decision, Decision::LockFailed);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.message, QStringLiteral("Unable to open ERP safely. Try again."));
    }
}

class InstanceActivationServerTest : public SingleInstanceStartupTest {};

TEST_F(InstanceActivationServerTest, AnswersWhetherTheWindowWasRaised)
{
    bool windowShown = false;
    int raiseCalls = 0;
    // The callback's result picks the reply: false gives NotVisible, true gives Visible. It
    // captures by reference, so changing windowShown between two requests changes the next answer.
    InstanceActivationServer server([&] {
        ++raiseCalls;
        return windowShown;
    });
    ASSERT_TRUE(server.listen(serverName())) << server.errorString().toStdString();

    EXPECT_EQ(InstanceActivationClient::askToRaise(serverName(), 2000), Answer::NotVisible);
    windowShown = true;
    EXPECT_EQ(InstanceActivationClient::askToRaise(serverName(), 2000), Answer::Visible);
    EXPECT_EQ(raiseCalls, 2);
}

TEST_F(InstanceActivationServerTest, ReplacesTheSocketOfAnInstanceThatDied)
{
    // A socket file left behind by a crash, with nobody listening on it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(serverName());
    // sun_path is a short fixed array. Strictly less leaves room for the ending zero byte, which
    // the zeroed address already holds behind the copied path.
    ASSERT_LT(static_cast<std::size_t>(path.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    // bind() creates the socket file and close() does not remove it, so the file stays as it would
    // after a crash.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(serverName()));
    EXPECT_EQ(InstanceActivationClient::askToRaise(serverName(), 500), Answer::NoAnswer);

    InstanceActivationServer server([] { return true; });
    // Binding to a path that exists fails, so listen() has to get rid of the dead socket file
    // first.
    ASSERT_TRUE(server.listen(serverName())) << server.errorString().toStdString();
    EXPECT_EQ(InstanceActivationClient::askToRaise(serverName(), 2000), Answer::Visible);
}

TEST_F(InstanceActivationServerTest, OtherRequestsAreNotAnsweredAndRaiseNothing)
{
    int raiseCalls = 0;
    InstanceActivationServer server([&] {
        ++raiseCalls;
        return true;
    });
    ASSERT_TRUE(server.listen(serverName()));

    QLocalSocket socket;
    socket.connectToServer(serverName());
    ASSERT_TRUE(socket.waitForConnected(2000));
    // The newline makes this a complete request, so it is the content that is turned down and not
    // a line still being waited for.
    socket.write("quit\n");
    socket.flush();
    QByteArray reply;
    // At most 50 rounds of up to 20 ms for events and 20 ms for data, about two seconds; the loop
    // ends early once the server hangs up. The events are handled here because the server lives on
    // this thread too.
    for (int i = 0; i < 50 && socket.state() == QLocalSocket::ConnectedState; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        socket.waitForReadyRead(20);
        reply += socket.readAll();
    }
    EXPECT_TRUE(reply.isEmpty());
    EXPECT_EQ(socket.state(), QLocalSocket::UnconnectedState);
    EXPECT_EQ(raiseCalls, 0);
}

} // namespace
} // namespace erp
