#pragma once

#include "support/event_wait.h"
#include "support/fake_company_server.h"

#include <QTcpSocket>

#include <algorithm>

namespace erp::test {

// True once none of the fake server's connections is open any more, and the
// event queue has gone quiet after that. An ordinary client closes its
// connection when its request ends, answered, failed or timed out; so then
// no answer is on its way and every page has heard whatever it was going to
// hear. A connection not yet made is not open either: wait for the request
// to reach the server first.
inline bool everyRequestEnded(const FakeCompanyServer &server)
{
    const bool closed = eventually([&server] {
        const QList<QTcpSocket *> sockets = server.findChildren<QTcpSocket *>();
        return std::all_of(sockets.cbegin(), sockets.cend(), [](const QTcpSocket *socket) {
            return socket->state() == QAbstractSocket::UnconnectedState;
        });
    });
    return closed && drainEvents();
}

} // namespace erp::test
