/*
 * Pins the exact JSON text that JsonWriter produces, since its hashes are taken over those bytes
 * and one changed character changes the digest. value() turns a QVariant into a JSON value, text()
 * and write() render it as a string or as UTF-8 bytes, and sha256Hex() hashes the written form.
 * The parameterised cases cover single values and a list; the plain tests cover key order, bytes
 * and digests.
 */
#include "support/qstring_printer.h"
#include "utils/json_writer.h"

#include <QCryptographicHash>
#include <QVariantList>

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <ostream>

namespace erp {
namespace {

struct WriteCase {
    const char *name;
    // The type held by the variant decides the output: qint64 5 writes 5, the double 5.0 writes
    // 5.0 and the text "5" keeps its quotes.
    QVariant value;
    QString expected;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the same namespace as
// WriteCase. It makes a failure show the case name instead of a dump of the struct's bytes.
void PrintTo(const WriteCase &c, std::ostream *os)
{
    *os << c.name;
}

class JsonWriterValueTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(JsonWriterValueTest, WritesTheStoredValueInItsOwnForm)
{
    EXPECT_EQ(JsonWriter::text(JsonWriter::value(GetParam().value)), GetParam().expected);
}

// The lambda at the end turns each case's name into part of the test name, so names must be unique
// and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonWriterValueTest,
    ::testing::Values(
        WriteCase{"integer", QVariant(qint64(5)), QStringLiteral("5")},
        WriteCase{"negativeInteger", QVariant(-42), QStringLiteral("-42")},
        WriteCase{"wholeReal", QVariant(5.0), QStringLiteral("5.0")},
        WriteCase{"zeroReal", QVariant(0.0), QStringLiteral("0.0")},
        WriteCase{"amountReal", QVariant(1180.0), QStringLiteral("1180.0")},
        WriteCase{"halfReal", QVariant(90.5), QStringLiteral("90.5")},
        WriteCase{"shortestReal", QVariant(0.1), QStringLiteral("0.1")},
        WriteCase{"sumOfReals", QVariant(0.1 + 0.2), QStringLiteral("0.30000000000000004")},
        WriteCase{"null", QVariant(QMetaType::fromType<QString>()), QStringLiteral("null")},
        WriteCase{"invalid", QVariant(), QStringLiteral("null")},
        WriteCase{"boolean", QVariant(true), QStringLiteral("true")},
        WriteCase{"textKeptAsText", QVariant(QStringLiteral("5")), QStringLiteral("\"5\"")},
        WriteCase{"quoteAndBackslash", QVariant(QStringLiteral("a\"b\\c")), QStringLiteral("\"a\\\"b\\\\c\"")},
        WriteCase{"namedControls", QVariant(QStringLiteral("\b\t\n\f\r")), QStringLiteral("\"\\b\\t\\n\\f\\r\"")},
        WriteCase{"otherControls", QVariant(QString(QChar(0x01)) + QChar(0x1f)), QStringLiteral("\"\\u0001\\u001f\"")},
        WriteCase{"slashAndDelete", QVariant(QStringLiteral("a/b") + QChar(0x7f)),
                  QStringLiteral("\"a/b") + QChar(0x7f) + QLatin1Char('"')},
        WriteCase{"nonAsciiAsItself", QVariant(QStringLiteral("\u20b9 \u0ba4\u0bae\u0bbf\u0bb4\u0bcd")),
                  QStringLiteral("\"\u20b9 \u0ba4\u0bae\u0bbf\u0bb4\u0bcd\"")},
        WriteCase{"list", QVariant(QVariantList{qint64(1), 2.5, QStringLiteral("x"), QVariant()}),
                  QStringLiteral("[1,2.5,\"x\",null]")}),
    [](const ::testing::TestParamInfo<WriteCase> &param) { return std::string(param.param.name); });

TEST(JsonWriterTest, KeepsKeysInTheOrderGiven)
{
    // ordered_json keeps insertion order, whereas plain nlohmann::json sorts its keys and would
    // put "amount" before "stock".
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["stock"] = 12;
    body["amount"] = 0.0;
    body["name"] = "Cable";
    body["lines"] = nlohmann::ordered_json::array({nlohmann::ordered_json::array({7, 1.0, nullptr})});
    EXPECT_EQ(JsonWriter::text(body), QStringLiteral("{\"stock\":12,\"amount\":0.0,\"name\":\"Cable\","
                                                     "\"lines\":[[7,1.0,null]]}"));
}

TEST(JsonWriterTest, WritesUtf8BytesAndHashesThem)
{
    const nlohmann::ordered_json list = nlohmann::ordered_json::array({1, "\u20b9"});
    const QByteArray bytes = JsonWriter::write(list);
    EXPECT_EQ(bytes, QByteArray("[1,\"\xe2\x82\xb9\"]"));
    EXPECT_EQ(JsonWriter::sha256Hex(list),
              QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    // A fixed digest for the empty array checks the result without computing the expectation from
    // write(), as the line before does.
    EXPECT_EQ(JsonWriter::sha256Hex(nlohmann::ordered_json::array()),
              QStringLiteral("4f53cda18c2baa0c0354bb5f9a3ecbe5ed12ab4d8e11ba873c2f11161202b945"));
}

TEST(JsonWriterTest, IntegerAndWholeRealStayApart)
{
    // The two values are numerically equal but are written as 5 and 5.0, so their digests must
    // differ.
    EXPECT_NE(JsonWriter::sha256Hex(JsonWriter::value(QVariant(qint64(5)))),
              JsonWriter::sha256Hex(JsonWriter::value(QVariant(5.0))));
}

} // namespace
} // namespace erp
