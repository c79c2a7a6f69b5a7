/*
 * Builds the scripted answers that tests hand to the fake server. Each factory fills in only the
 * fields its kind of answer needs and leaves the rest at their defaults; nothing is sent or read
 * from disk here. Some factories build on others, and an answer can carry a second one, either to
 * follow after a delay or to be kept for replays.
 */
#include "support/fake_answer.h"

namespace erp::test {

FakeAnswer FakeAnswer::json(int status, const nlohmann::ordered_json &body)
{
    FakeAnswer answer;
    answer.status = status;
    // The ordered JSON type keeps keys in the order the test wrote them, so the body's bytes are
    // predictable.
    const std::string text = body.dump();
    answer.body = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    return answer;
}

FakeAnswer FakeAnswer::detail(int status, const nlohmann::ordered_json &detail)
{
    return json(status, nlohmann::ordered_json{{"detail", detail}});
}

FakeAnswer FakeAnswer::raw(int status, const QByteArray &body, const QByteArray &contentType)
{
    FakeAnswer answer;
    answer.status = status;
    answer.body = body;
    answer.contentType = contentType;
    return answer;
}

FakeAnswer FakeAnswer::redirect(int status, const QString &location)
{
    FakeAnswer answer = json(status, nlohmann::ordered_json{{"detail", "moved"}});
    answer.headers.append({QByteArrayLiteral("Location"), location.toUtf8()});
    return answer;
}

// The size must be at least 10, which the wrapper alone takes up. For 4096 bytes the padding is
// 4086 characters.
FakeAnswer FakeAnswer::sized(int status, qint64 bytes)
{
    // {"pad":"xxx..."} is ten bytes around the padding.
    FakeAnswer answer;
    answer.status = status;
    answer.body = QByteArrayLiteral("{\"pad\":\"") + QByteArray(bytes - 10, 'x') + QByteArrayLiteral("\"}");
    return answer;
}

FakeAnswer FakeAnswer::noAnswer()
{
    FakeAnswer answer;
    answer.kind = Kind::NoAnswer;
    return answer;
}

FakeAnswer FakeAnswer::closeMidBody(int status)
{
    FakeAnswer answer = sized(status, 4096);
    answer.kind = Kind::CloseMidBody;
    return answer;
}

// The whole body is kept beside the count, so the full length can be announced; the count should
// be below the body's size, or nothing is left to withhold.
FakeAnswer FakeAnswer::withholdAfter(int status, const QByteArray &body, qint64 sent)
{
    FakeAnswer answer = raw(status, body, QByteArrayLiteral("application/octet-stream"));
    answer.kind = Kind::WithholdRest;
    answer.sentBytes = sent;
    return answer;
}

FakeAnswer FakeAnswer::file(int status, const QString &path, const QByteArray &contentType)
{
    FakeAnswer answer;
    answer.kind = Kind::StreamFile;
    answer.status = status;
    // Only the path is kept, so the file must still exist when the answer is served.
    answer.filePath = path;
    answer.contentType = contentType;
    return answer;
}

FakeAnswer FakeAnswer::delayed(int delayMs, const FakeAnswer &answer)
{
    FakeAnswer delayed;
    delayed.kind = Kind::Delayed;
    delayed.delayMs = delayMs;
    // The real status and body sit in this copy; the outer answer keeps its default status of 200.
    delayed.later = std::make_shared<FakeAnswer>(answer);
    return delayed;
}

FakeAnswer FakeAnswer::storing(const FakeAnswer &replay) const
{
    // Works on a copy, so the answer it is called on stays without a stored replay and can be
    // reused.
    FakeAnswer answer = *this;
    answer.stored = std::make_shared<FakeAnswer>(replay);
    return answer;
}

} // namespace erp::test
