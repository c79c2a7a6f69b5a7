/*
 * Checks two steps of sending a form: V9Field turns typed text into an error message or a JSON
 * value, and V9PendingWrite freezes the collected values together with an idempotency key.
 * Validation answers with an empty optional when the text is accepted. The value tests look at the
 * JSON type as well as the content, because amounts must stay text while ids become numbers. The
 * pending write tests then show that later changes to the source or to a returned copy do not
 * reach the stored body.
 */
#include "models/server/v9_field.h"
#include "models/server/v9_pending_write.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>
#include <nlohmann/json.hpp>

namespace erp {
namespace {

using json = nlohmann::ordered_json;
using T = V9FieldType;

// Builds an optional field unless told otherwise. The label, not the key, is what appears in
// messages such as "Amount is required."
V9Field field(T type, bool required = false, const QString &key = QStringLiteral("amount"))
{
    V9Field f;
    f.key = key;
    f.label = QStringLiteral("Amount");
    f.type = type;
    f.required = required;
    return f;
}

// A required choice whose label differs from its key, so the expected messages show which of the
// two is used.
V9Field paymentMode()
{
    V9Field f = field(T::choice, true, QStringLiteral("payment_mode"));
    f.label = QStringLiteral("Payment mode");
    f.choices = {QStringLiteral("Cash"), QStringLiteral("UPI"), QStringLiteral("Bank")};
    return f;
}

// One input and its outcome. An empty message means that the text is accepted.
struct ValidateCase {
    const char *name;
    V9Field field;
    QString text;
    std::optional<QString> message;
};

// These texts are compared in full, so a change of wording in the validator must be repeated here.
// They do not contain the field's label, unlike the required, id, choice and length messages.
const QString kMoney = QStringLiteral("Enter an amount of 0 with at most 2 decimals.");
const QString kPositive = QStringLiteral("Enter an amount above 0 with at most 2 decimals.");
const QString kDate = QStringLiteral("Use a valid YYYY-MM-DD date.");
const QString kMonth = QStringLiteral("Use YYYY-MM.");
const QString kQuantity = QStringLiteral("Enter a quantity above 0 with at most 3 decimals.");
const QString kWhole = QStringLiteral("Enter a whole number of 0 or more.");

TEST(V9FieldTest, ValidateFollowsTheKindOfTheField)
{
    // An optional without a value, which is not the same as one that holds an empty string.
    const std::optional<QString> ok;
    // The rows also fix the order of the checks. Blank text is settled first: it is an error for a
    // required field, and otherwise accepted before the date rule can refuse it. Length comes
    // before the choice lookup, so 4001 letters give "too long" and not "Select Payment mode."
    // Number limits are tested from both sides: 9999999.999 is a valid quantity and 10000000, with
    // eight whole digits, is not.
    const ValidateCase cases[] = {
        {"required blank", field(T::text, true), QStringLiteral("   "), QStringLiteral("Amount is required.")},
        {"optional blank skips the kind", field(T::date), QStringLiteral("  "), ok},
        {"money zero", field(T::money), QStringLiteral("0"), ok},
        {"money trimmed", field(T::money), QStringLiteral(" 12.50 "), ok},
        {"money three decimals", field(T::money), QStringLiteral("1.234"), kMoney},
        {"money negative", field(T::money), QStringLiteral("-5"), kMoney},
        {"money grouped", field(T::money), QStringLiteral("1,000"), kMoney},
        {"money ten digits", field(T::money), QStringLiteral("1234567890"), kMoney},
        {"money other script digits", field(T::money), QStringLiteral("١٢"), kMoney},
        {"positive zero", field(T::positiveMoney), QStringLiteral("0"), kPositive},
        {"positive zero with decimals", field(T::positiveMoney), QStringLiteral("0.00"), kPositive},
        {"positive largest", field(T::positiveMoney), QStringLiteral("987654321.99"), ok},
        {"positive grouped", field(T::positiveMoney), QStringLiteral("1,000"), kPositive},
        {"id zero", field(T::id), QStringLiteral("0"), QStringLiteral("Select a valid Amount.")},
        {"id word", field(T::id), QStringLiteral("x1"), QStringLiteral("Select a valid Amount.")},
        {"id", field(T::id), QStringLiteral("12"), ok},
        {"leap day", field(T::date), QStringLiteral("2024-02-29"), ok},
        {"no such day", field(T::date), QStringLiteral("2024-02-30"), kDate},
        {"short month", field(T::date), QStringLiteral("2024-2-03"), kDate},
        {"month thirteen", field(T::month), QStringLiteral("2024-13"), kMonth},
        {"month one digit", field(T::month), QStringLiteral("2024-1"), kMonth},
        {"month", field(T::month), QStringLiteral("2024-12"), ok},
        {"choice in another case", paymentMode(), QStringLiteral("cash"), QStringLiteral("Select Payment mode.")},
        {"choice", paymentMode(), QStringLiteral(" UPI "), ok},
        {"quantity zero", field(T::quantity), QStringLiteral("0.000"), kQuantity},
        {"quantity smallest", field(T::quantity), QStringLiteral("0.001"), ok},
        {"quantity largest", field(T::quantity), QStringLiteral("9999999.999"), ok},
        {"quantity eight digits", field(T::quantity), QStringLiteral("10000000"), kQuantity},
        {"whole number", field(T::wholeNumber), QStringLiteral("007"), ok},
        {"whole number with point", field(T::wholeNumber), QStringLiteral("7.0"), kWhole},
        {"text of 4000", field(T::text), QString(4000, QLatin1Char('a')), ok},
        {"text of 4001", field(T::text), QString(4001, QLatin1Char('a')), QStringLiteral("Amount is too long.")},
        {"choice of 4001", paymentMode(), QString(4001, QLatin1Char('a')), QStringLiteral("Payment mode is too long.")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.field.validate(c.text), c.message) << c.name;
}

TEST(V9FieldTest, ValueSendsNumbersOnlyForIdsWholeNumbersAndActiveFlags)
{
    // The three fields have the same type and the same choices and differ in their key alone. This
    // shows that the key decides: is_active and active send a number, while status sends "1" as
    // text.
    V9Field active = paymentMode();
    active.key = QStringLiteral("is_active");
    active.choices = {QStringLiteral("1"), QStringLiteral("0")};
    V9Field developerActive = active;
    developerActive.key = QStringLiteral("active");
    V9Field choiceOfDigits = active;
    choiceOfDigits.key = QStringLiteral("status");
    const struct {
        const char *name;
        V9Field field;
        QString text;
        json sent;
    } cases[] = {
        {"is_active", active, QStringLiteral("0"), json(0)},
        {"active", developerActive, QStringLiteral("1"), json(1)},
        {"other choice of digits", choiceOfDigits, QStringLiteral("1"), json("1")},
        {"whole number", field(T::wholeNumber), QStringLiteral("007"), json(7)},
        {"id", field(T::id), QStringLiteral(" 42 "), json(42)},
        {"money", field(T::money), QStringLiteral(" 12.50 "), json("12.50")},
        {"quantity", field(T::quantity), QStringLiteral("3"), json("3")},
    };
    for (const auto &c : cases) {
        // Text is trimmed before it is converted: " 42 " becomes the number 42, while " 12.50 "
        // stays text and keeps its last zero. Leading zeros are lost in a whole number, so "007"
        // is sent as 7.
        const json value = c.field.value(c.text);
        EXPECT_EQ(value, c.sent) << c.name;
        // The JSON library compares numbers by value across its number types, so 7 equals 7.0.
        // Without this check a float could pass for an integer.
        EXPECT_EQ(value.type(), c.sent.type()) << c.name;
    }
}

// The text is the enum's name, a dot and the member spelled exactly as in the code, capitals
// included.
TEST(V9FieldTest, TypeTextNamesTheMember)
{
    EXPECT_EQ(V9Field::typeText(T::text), QStringLiteral("V9FieldType.text"));
    EXPECT_EQ(V9Field::typeText(T::positiveMoney), QStringLiteral("V9FieldType.positiveMoney"));
    EXPECT_EQ(V9Field::typeText(T::wholeNumber), QStringLiteral("V9FieldType.wholeNumber"));
}

TEST(V9PendingWriteTest, BodyIsFrozenOnceAndEveryReadIsAFreshMap)
{
    // The ordered JSON type keeps keys in the order of insertion, which lets the test compare the
    // whole serialized text. The quotes inside the note check the escaping.
    json values = {{"loan_id", 4}, {"amount", "150.50"}, {"notes", "first \"EMI\""}};
    const V9PendingWrite write(values);
    // Changed after construction, so 150.50 in the next check proves that the write does not
    // follow its source.
    values["amount"] = "999.00";
    EXPECT_EQ(write.valuesJson(), QStringLiteral(R"({"loan_id":4,"amount":"150.50","notes":"first \"EMI\""})"));

    // Left non-const so that it can be altered below. Neither the other copy nor a later read may
    // see the 5 written into it.
    json first = write.values();
    const json second = write.values();
    EXPECT_EQ(first, second);
    first["loan_id"] = 5;
    EXPECT_EQ(write.values()["loan_id"], 4);
    EXPECT_EQ(second["loan_id"], 4);
    // What is sent as bytes must be the same text in UTF-8, not a second serialization that could
    // differ.
    EXPECT_EQ(write.body(), write.valuesJson().toUtf8());
}

TEST(V9PendingWriteTest, KeysMeetTheServerKeyRuleAndDiffer)
{
    // The general rule allows 8 to 100 characters from a small set. The next pattern is stricter
    // and splits the key into a number of at least 16 digits and one of at most 10.
    const QRegularExpression serverRule(QStringLiteral("^[A-Za-z0-9_.:-]{8,100}$"));
    const QRegularExpression shape(QStringLiteral("^brivane-v9-([0-9]{16,})-([0-9]{1,10})$"));
    QSet<QString> keys;
    // Fifty keys are made in quick succession from the same empty object, so neither the content
    // nor a coarse clock could keep them apart.
    for (int i = 0; i < 50; ++i) {
        const QString key = V9PendingWrite(json::object()).idempotencyKey();
        EXPECT_TRUE(serverRule.match(key).hasMatch()) << key.toStdString();
        const auto parts = shape.match(key);
        // Stops here on a mismatch, since an absent capture would convert to 0 and pass the range
        // check below.
        ASSERT_TRUE(parts.hasMatch()) << key.toStdString();
        // Ten digits can reach 9999999999, so the pattern alone does not keep the second part
        // within 32 bits.
        EXPECT_LE(parts.captured(2).toULongLong(), 4294967295ULL);
        keys.insert(key);
    }
    EXPECT_EQ(keys.size(), 50);
}

} // namespace
} // namespace erp
