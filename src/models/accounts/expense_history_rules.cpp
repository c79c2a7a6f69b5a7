/*
 * Turns expense rows and a filter into yes-or-no answers and display text. periodDays converts a
 * period into a half-open range of days, and matchesPeriod tests a parsed date against such a
 * range, while dayInRange does the same on UTF-8 text. The text route first tries storedForm,
 * which settles plain ten-byte dates without a full parse, and falls back to dayOf for other
 * forms. The remaining functions build category keys, labels and row texts, and nothing is
 * remembered between calls.
 */
#include "models/accounts/expense_history_rules.h"

#include "utils/app_date.h"
#include "utils/money.h"

#include <algorithm>

namespace erp {

const QString ExpenseHistoryRules::kAllCategories = QStringLiteral("All Categories");
const QString ExpenseHistoryRules::kOther = QStringLiteral("Other");

namespace {

QString text(const QVariantMap &row, const char *key)
{
    return Lenient::toText(row.value(QLatin1String(key)));
}

// Gives -1 at the first byte that is not an ASCII digit, so signs and spaces are refused. The
// caller must already know that from + count lies within the text.
int digits(QByteArrayView utf8, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char c = utf8.at(i);
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Most rows hold the stored form itself, whose day is the text when the date
// exists: whether it does, or none for any other form (read in full).
std::optional<bool> storedForm(QByteArrayView utf8)
{
    // The size test comes first because at(4) and at(7) need those bytes to exist.
    if (utf8.size() != 10 || utf8.at(4) != '-' || utf8.at(7) != '-')
        return std::nullopt;
    const int year = digits(utf8, 0, 4);
    const int month = digits(utf8, 5, 2);
    const int day = digits(utf8, 8, 2);
    // Year 0000 goes to the full parse, as text that is not digits does. Month or day 00 passes
    // here and is refused by QDate::isValid below.
    if (year <= 0 || month < 0 || day < 0)
        return std::nullopt;
    return QDate::isValid(year, month, day);
}

} // namespace

const QStringList &ExpenseHistoryRules::expenseCategories()
{
    static const QStringList list = {QStringLiteral("Rent"),
                                     QStringLiteral("Salary"),
                                     QStringLiteral("EB / Electricity"),
                                     QStringLiteral("Mobile Bill"),
                                     QStringLiteral("Internet"),
                                     QStringLiteral("Petrol"),
                                     QStringLiteral("Travel"),
                                     QStringLiteral("Purchase"),
                                     QStringLiteral("Food"),
                                     QStringLiteral("Office Expense"),
                                     QStringLiteral("Repair / Maintenance"),
                                     QStringLiteral("Other")};
    return list;
}

const QStringList &ExpenseHistoryRules::periods()
{
    static const QStringList list = {QStringLiteral("Today"), QStringLiteral("Week"),   QStringLiteral("Month"),
                                     QStringLiteral("Year"),  QStringLiteral("Custom"), QStringLiteral("All")};
    return list;
}

std::optional<QDate> ExpenseHistoryRules::dayOf(const QVariant &value)
{
    const std::optional<QDateTime> moment = AppDate::parse(value);
    if (!moment)
        return std::nullopt;
    return moment->date();
}

std::optional<QByteArray> ExpenseHistoryRules::storedDay(QByteArrayView utf8)
{
    // The condition asks whether storedForm reached a verdict, not whether the verdict is true.
    // "2024-02-30" therefore gives none at once, "2024-02-29" comes back byte for byte, and other
    // forms go on to dayOf.
    if (const std::optional<bool> valid = storedForm(utf8))
        return *valid ? std::optional(utf8.toByteArray()) : std::nullopt;
    const std::optional<QDate> parsed = dayOf(QString::fromUtf8(utf8));
    if (!parsed)
        return std::nullopt;
    return parsed->toString(AppDate::kStoragePattern).toUtf8();
}

bool ExpenseHistoryRules::dayInRange(QByteArrayView stored, QByteArrayView first, QByteArrayView end)
{
    // Byte order equals date order because the form is fixed in width, zero-padded and starts with
    // the year. This holds only if first and end have the same form. With first "2024-03-01" and
    // end "2024-04-01", "2024-03-31" is inside and "2024-04-01" is not.
    if (const std::optional<bool> valid = storedForm(stored))
        return *valid && stored >= first && stored < end;
    const std::optional<QByteArray> day = storedDay(stored);
    return day && QByteArrayView(*day) >= first && QByteArrayView(*day) < end;
}

std::optional<std::pair<QDate, QDate>> ExpenseHistoryRules::periodDays(const ExpenseHistoryFilter &filter)
{
    const QDate &today = filter.today;
    if (filter.period == QLatin1String("All"))
        return std::nullopt;
    if (filter.period == QLatin1String("Today"))
        return std::pair(today, today.addDays(1));
    if (filter.period == QLatin1String("Week")) {
        // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Wednesday moves back 2 days and a
        // Sunday 6.
        const QDate monday = today.addDays(1 - today.dayOfWeek());
        return std::pair(monday, monday.addDays(7));
    }
    if (filter.period == QLatin1String("Month")) {
        const QDate first(today.year(), today.month(), 1);
        // Counting from day 1 means addMonths never has to shorten the day, and December runs on
        // to 1 January.
        return std::pair(first, first.addMonths(1));
    }
    if (filter.period == QLatin1String("Year")) {
        const QDate first(today.year(), 1, 1);
        return std::pair(first, first.addYears(1));
    }
    // The last picked day is included, so the exclusive end is the day after it.
    if (filter.period == QLatin1String("Custom"))
        return std::pair(filter.from, filter.to.addDays(1));
    // An empty range: no day is both on or after today and before it.
    return std::pair(today, today);
}

bool ExpenseHistoryRules::matchesPeriod(const QVariant &expenseDate, const ExpenseHistoryFilter &filter)
{
    const auto days = periodDays(filter);
    // No range means no limit, so the date is not even parsed and unreadable dates match too. With
    // a range, an unreadable date never matches.
    if (!days)
        return true;
    const std::optional<QDate> day = dayOf(expenseDate);
    return day && *day >= days->first && *day < days->second;
}

bool ExpenseHistoryRules::isCancelled(const QVariantMap &row)
{
    // Case is ignored but no trimming is done here, and a blank status counts as not cancelled.
    return text(row, "expense_status").toUpper() == QLatin1String("CANCELLED");
}

QString ExpenseHistoryRules::categoryKey(const QVariant &category)
{
    // Case is kept, so "rent" and "Rent" are totalled under separate keys.
    const QString trimmed = Lenient::toText(category).trimmed();
    return trimmed.isEmpty() ? kOther : trimmed;
}

QStringList ExpenseHistoryRules::allCategories(const QStringList &foundKeys)
{
    QStringList extra;
    for (const QString &key : foundKeys) {
        // The comparisons are exact and nothing is trimmed here, so the keys should come from
        // categoryKey.
        if (!key.isEmpty() && !expenseCategories().contains(key) && !extra.contains(key))
            extra.append(key);
    }
    // QString orders by UTF-16 code units: upper case before lower case.
    std::sort(extra.begin(), extra.end());
    // Only the extra categories are sorted; the fixed ones keep their entry order, so extras
    // follow "Other".
    return expenseCategories() + extra;
}

std::pair<QDate, QDate> ExpenseHistoryRules::pickCustomDate(const QDate &from, const QDate &to, const QDate &picked,
                                                            bool isFrom)
{
    // With 5 to 10 March, picking 12 March as the start gives 12 to 12 March, and picking 3 March
    // as the end gives 3 to 3 March.
    if (isFrom)
        return {picked, to < picked ? picked : to};
    return {from > picked ? picked : from, picked};
}

QString ExpenseHistoryRules::filterLabel(const ExpenseHistoryFilter &filter)
{
    QStringList parts = {QStringLiteral("Branch: ") + filter.branch, QStringLiteral("Period: ") + filter.period,
                         QStringLiteral("Category: ") + filter.category};
    if (filter.period == QLatin1String("Custom")) {
        // Shows the last included day, not the exclusive end that periodDays returns.
        parts.append(QStringLiteral("From ") + filter.from.toString(AppDate::kDisplayPattern) + QStringLiteral(" to ") +
                     filter.to.toString(AppDate::kDisplayPattern));
    }
    if (filter.showCancelled)
        parts.append(QStringLiteral("Cancelled shown"));
    return parts.join(QStringLiteral("  \u2022  "));
}

QString ExpenseHistoryRules::rowCategory(const QVariantMap &row)
{
    const QVariant category = row.value(QStringLiteral("category"));
    // The text is left untrimmed, unlike in categoryKey, so a listed category may carry spaces
    // that its total's key lacks.
    return Lenient::isPresent(category) ? Lenient::toText(category) : kOther;
}

QString ExpenseHistoryRules::rowTitle(const QVariantMap &row)
{
    return rowCategory(row) + QStringLiteral(" \u2022 ") + text(row, "description");
}

QString ExpenseHistoryRules::rowDate(const QVariantMap &row)
{
    return AppDate::format(row.value(QStringLiteral("expense_date")));
}

QString ExpenseHistoryRules::rowDetails(const QVariantMap &row)
{
    QStringList parts;
    for (const QString &part : {rowDate(row), text(row, "branch"), text(row, "payment_mode")}) {
        // Trimming only decides whether a part is blank; a part that is kept goes in unchanged.
        if (!part.trimmed().isEmpty())
            parts.append(part);
    }
    return parts.join(QStringLiteral(" \u2022 "));
}

double ExpenseHistoryRules::rowAmount(const QVariantMap &row)
{
    return Lenient::toDouble(row.value(QStringLiteral("amount")));
}

} // namespace erp
