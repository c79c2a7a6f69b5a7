#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// One HTTP/1.1 request as the benchmarks' loopback servers read it.
struct BenchHttpRequest {
    QByteArray method;
    QByteArray target;
    QByteArray body;
};

// Takes the first complete request (head and Content-Length body) off the
// front of what a connection has sent so far; none while it is incomplete.
inline std::optional<BenchHttpRequest> takeHttpRequest(QByteArray &buffer)
{
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return std::nullopt;
    const QByteArray head = buffer.left(headEnd);
    qsizetype length = 0;
    for (const QByteArray &line : head.split('\n')) {
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    }
    if (buffer.size() < headEnd + 4 + length)
        return std::nullopt;
    const QList<QByteArray> requestLine = head.left(head.indexOf('\r')).split(' ');
    BenchHttpRequest request{requestLine.value(0), requestLine.value(1), buffer.mid(headEnd + 4, length)};
    buffer.remove(0, headEnd + 4 + length);
    return request;
}
