/*
 * Checks what the user typed into a form field against the field's type and turns it into the JSON
 * value to send. validate gives the message to show, or none when the text is fine; value only
 * converts and checks nothing, so validate should have accepted the text first. Both trim the text
 * themselves, so they judge and send the same characters.
 */
#include "models/server/v9_field.h"

#include <QDate>
#include <QRegularExpression>
#include <nlohmann/json.hpp>

namespace erp {

namespace {

constexpr qsizetype kMaxTextLength = 4000;

bool matches(const QRegularExpression &pattern, const QString &text)
{
    return pattern.match(text).hasMatch();
}

// The patterns are ASCII only: QRegularExpression's \d would take other
// scripts' digits as well.
const QRegularExpression &moneyPattern()
{
    // A point needs a digit on both sides: "12" and "12.5" pass, while "12.", ".5", "-1" and
    // "1,000" do not.
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,2})?$"));
    return pattern;
}

const QRegularExpression &quantityPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{1,7}(\\.[0-9]{1,3})?$"));
    return pattern;
}

bool isCalendarDay(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    // The pattern fixes the shape with ASCII digits; the date parse after it refuses days that do
    // not exist, such as "2026-02-30".
    if (!matches(pattern, text))
        return false;
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return date.isValid() && date.toString(QStringLiteral("yyyy-MM-dd")) == text;
}

bool isPositiveId(const QString &text)
{
    bool ok = false;
    // ok is also false for a number too large for qint64, so such an ID is refused, not wrapped.
    const qint64 id = text.toLongLong(&ok);
    return ok && id >= 1;
}

} // namespace

std::optional<QString> V9Field::validate(const QString &text) const
{
    const QString trimmed = text.trimmed();
    // Blank text is settled here for every type, so an optional field may stay empty and the rules
    // below only see filled text.
    if (trimmed.isEmpty()) {
        if (required)
            return label + QStringLiteral(" is required.");
        return std::nullopt;
    }
    if (trimmed.size() > kMaxTextLength)
        return label + QStringLiteral(" is too long.");
    switch (type) {
    case V9FieldType::text:
        return std::nullopt;
    case V9FieldType::money:
        if (matches(moneyPattern(), trimmed))
            return std::nullopt;
        return QStringLiteral("Enter an amount of 0 with at most 2 decimals.");
    case V9FieldType::positiveMoney:
        if (matches(moneyPattern(), trimmed) && trimmed.toDouble() > 0)
            return std::nullopt;
        return QStringLiteral("Enter an amount above 0 with at most 2 decimals.");
    case V9FieldType::id:
        if (isPositiveId(trimmed))
            return std::nullopt;
        return QStringLiteral("Select a valid ") + label + QLatin1Char('.');
    case V9FieldType::date:
        if (isCalendarDay(trimmed))
            return std::nullopt;
        return QStringLiteral("Use a valid YYYY-MM-DD date.");
    case V9FieldType::month: {
        static const QRegularExpression pattern(QStringLiteral("^[0-9]{4}-(0[1-9]|1[0-2])$"));
        if (matches(pattern, trimmed))
            return std::nullopt;
        return QStringLiteral("Use YYYY-MM.");
    }
    case V9FieldType::choice:
        // The match is exact, case included.
        if (choices.contains(trimmed))
            return std::nullopt;
        return QStringLiteral("Select ") + label + QLatin1Char('.');
    case V9FieldType::quantity:
        if (matches(quantityPattern(), trimmed) && trimmed.toDouble() > 0)
            return std::nullopt;
        return QStringLiteral("Enter a quantity above 0 with at most 3 decimals.");
    case V9FieldType::wholeNumber: {
        static const QRegularExpression pattern(QStringLiteral("^[0-9]{1,7}$"));
        if (matches(pattern, trimmed))
            return std::nullopt;
        return QStringLiteral("Enter a whole number of 0 or more.");
    }
    }
    // Each case above returns, so this is reached only by a type value that has no case.
    return std::nullopt;
}

nlohmann::ordered_json V9Field::value(const QString &text) const
{
    const QString trimmed = text.trimmed();
    // Two keys are sent as numbers whatever their type, so "1" under "active" goes out as 1. Money
    // and quantities stay text, which keeps "12.50" as typed.
    const bool integer = type == V9FieldType::id || type == V9FieldType::wholeNumber ||
                         key == QLatin1String("active") || key == QLatin1String("is_active");
    if (integer)
        return trimmed.toLongLong();
    return trimmed.toStdString();
}

QString V9Field::typeText(V9FieldType type)
{
    // Indexed by the enum's numeric value, so the names must stay in the order of the enumerators,
    // and a new type needs its name here.
    static const char *const names[] = {"text",  "money",  "positiveMoney", "id",         "date",
                                        "month", "choice", "quantity",      "wholeNumber"};
    return QStringLiteral("V9FieldType.") + QLatin1String(names[static_cast<int>(type)]);
}

} // namespace erp
