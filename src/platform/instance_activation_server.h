#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QObject>

#include <functional>

class QLocalSocket;

namespace erp {

// The running instance's answer to a second start. The second start sends
// raiseRequest(); the instance brings its window to the front when the window
// is shown and answers visibleReply(), otherwise (still starting, or hidden
// while it writes its exit backup) it answers hiddenReply().
class InstanceActivationServer : public QObject {
    Q_OBJECT

public:
    // Brings the main window to the front when it is visible and tells
    // whether it was.
    using RaiseWindow = std::function<bool()>;

    explicit InstanceActivationServer(RaiseWindow raiseWindow, QObject *parent = nullptr);
    ~InstanceActivationServer() override;

    // Starts listening; only the current user may connect. A socket left
    // behind by an instance that died is replaced, so call this only while
    // holding the single-instance lock.
    bool listen(const QString &serverName);
    QString errorString() const;

    static QByteArray raiseRequest() { return QByteArrayLiteral("raise\n"); }
    static QByteArray visibleReply() { return QByteArrayLiteral("visible\n"); }
    static QByteArray hiddenReply() { return QByteArrayLiteral("hidden\n"); }

private:
    void acceptConnections();
    void answer(QLocalSocket *socket);

    QLocalServer m_server;
    RaiseWindow m_raiseWindow;
};

} // namespace erp
