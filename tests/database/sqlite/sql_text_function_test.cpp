#include "database/sqlite/sql_text_function.h"

#include "database/sqlite/database.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <memory>

namespace erp {
namespace {

// One rule written both ways: "none" gives none, "empty" a null array (empty
// text), "long" more than the buffer holds, anything else itself in brackets.
std::optional<QByteArray> plainRule(QByteArrayView utf8)
{
    if (utf8 == "none")
        return std::nullopt;
    if (utf8 == "empty")
        return QByteArray();
    if (utf8 == "long")
        return QByteArray(SqlTextFunction::kBufferSize * 2, 'x');
    return '[' + utf8.toByteArray() + ']';
}

std::optional<QByteArrayView> bufferedRule(QByteArrayView utf8, char *buffer, QByteArray &storage)
{
    if (utf8 == "none" || utf8 == "empty" || utf8 == "long") {
        const std::optional<QByteArray> answer = plainRule(utf8);
        if (!answer)
            return std::nullopt;
        storage = *answer;
        return QByteArrayView(storage);
    }
    if (utf8.size() + 2 > SqlTextFunction::kBufferSize)
        return std::nullopt;
    buffer[0] = '[';
    std::copy(utf8.begin(), utf8.end(), buffer + 1);
    buffer[utf8.size() + 1] = ']';
    return QByteArrayView(buffer, utf8.size() + 2);
}

// What the function answers, as its kind and its text.
QString answerOf(Database &db, const char *function, const QVariant &argument)
{
    const Row row =
        db.rawQuery(QStringLiteral("SELECT typeof(%1(?)) AS kind, %1(?) AS text").arg(QLatin1String(function)),
                    {argument, argument})
            .value(0);
    return row.value(QStringLiteral("kind")).toString() + QLatin1Char(':') +
           row.value(QStringLiteral("text")).toString();
}

// A function installed with a buffered body answers as one with a plain body
// over every kind of answer and argument: none, empty text, text longer than
// the buffer, NULL in, and numbers read as their text.
TEST(SqlTextFunctionTest, ABufferedBodyAnswersAsAPlainOne)
{
    const std::unique_ptr<Database> db = Database::open(test::testHome() + QStringLiteral("/text_function.db"));
    SqlTextFunction::install(*db, "plain_rule", plainRule);
    SqlTextFunction::installBuffered(*db, "buffered_rule", bufferedRule);
    const struct {
        QVariant argument;
        QString expected;
    } cases[] = {
        {QStringLiteral("2026-12-15"), QStringLiteral("text:[2026-12-15]")},
        {QStringLiteral("none"), QStringLiteral("null:")},
        {QStringLiteral("empty"), QStringLiteral("text:")},
        {QStringLiteral("long"), QStringLiteral("text:") + QString(SqlTextFunction::kBufferSize * 2, QLatin1Char('x'))},
        {QVariant(), QStringLiteral("null:")},
        {QVariant(42), QStringLiteral("text:[42]")},
        {QString(QStringLiteral("")), QStringLiteral("text:[]")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.argument.toString().toStdString());
        EXPECT_EQ(answerOf(*db, "plain_rule", c.argument), c.expected);
        EXPECT_EQ(answerOf(*db, "buffered_rule", c.argument), c.expected);
    }
}

} // namespace
} // namespace erp
