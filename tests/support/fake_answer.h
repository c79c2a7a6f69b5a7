#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>

namespace erp::test {

// One scripted answer of the fake company server.
struct FakeAnswer {
    enum class Kind {
        Respond,      // status, headers and body
        NoAnswer,     // hold the connection and never answer
        CloseMidBody, // announce the body, send half of it, close
        WithholdRest, // announce the body, send its first `sentBytes`, then hold the connection
        StreamFile,   // the file at `filePath` as the body, read and sent piece by piece
        Delayed,      // `later` after `delayMs` milliseconds
    };

    Kind kind = Kind::Respond;
    int status = 200;
    QByteArray body;
    QByteArray contentType = QByteArrayLiteral("application/json");
    QList<QPair<QByteArray, QByteArray>> headers;
    // For a keyed write: the answer remembered for replays when it is not
    // this one (a write stored and then answered 5xx).
    std::shared_ptr<FakeAnswer> stored;
    qint64 sentBytes = 0;
    QString filePath;
    std::shared_ptr<FakeAnswer> later;
    int delayMs = 0;

    static FakeAnswer json(int status, const nlohmann::ordered_json &body);
    // FastAPI's error shape: {"detail": detail}.
    static FakeAnswer detail(int status, const nlohmann::ordered_json &detail);
    static FakeAnswer raw(int status, const QByteArray &body,
                          const QByteArray &contentType = QByteArrayLiteral("text/plain"));
    static FakeAnswer redirect(int status, const QString &location);
    // A JSON object of exactly the given number of bytes.
    static FakeAnswer sized(int status, qint64 bytes);
    static FakeAnswer noAnswer();
    static FakeAnswer closeMidBody(int status = 200);
    // Announces the whole body, sends only its first `sent` bytes and never the rest.
    static FakeAnswer withholdAfter(int status, const QByteArray &body, qint64 sent);
    // A large body served from disk, so neither side holds it whole.
    static FakeAnswer file(int status, const QString &path,
                           const QByteArray &contentType = QByteArrayLiteral("application/octet-stream"));

    // The answer, sent only after the delay (the event loop runs meanwhile),
    // so answers to requests sent in one order can arrive in another.
    static FakeAnswer delayed(int delayMs, const FakeAnswer &answer);

    // This answer now, the given one to every replay of the same key and body.
    FakeAnswer storing(const FakeAnswer &replay) const;
};

} // namespace erp::test
