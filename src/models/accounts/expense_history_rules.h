#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>
#include <utility>

namespace erp {

// What the expense history is narrowed to. `today` is the local day the
// presets count from; `from` and `to` hold the "Custom" days (both included).
struct ExpenseHistoryFilter {
    QString branch;
    QString period = QStringLiteral("Month");
    QString category = QStringLiteral("All Categories");
    bool showCancelled = false;
    QDate from;
    QDate to;
    QDate today;
};

// The rules of the expense history and its report: which rows a filter
// shows, which it counts, how a category is keyed for the totals and how the
// filter and money read in the report.
class ExpenseHistoryRules {
public:
    static const QString kAllCategories; // "All Categories"
    static const QString kOther;         // "Other"

    // The twelve categories an expense is entered under, "Rent" first and
    // "Other" last.
    static const QStringList &expenseCategories();
    // "Today", "Week", "Month", "Year", "Custom", "All".
    static const QStringList &periods();

    // The calendar day of a stored expense date, read by the one lenient date
    // rule; none when it does not read as a date.
    static std::optional<QDate> dayOf(const QVariant &value);
    // The same on UTF-8 text, for SQL: "yyyy-MM-dd" or none.
    static std::optional<QByteArray> storedDay(QByteArrayView utf8);
    // The stored date's day lies in [first, end) (both "yyyy-MM-dd").
    static bool dayInRange(QByteArrayView stored, QByteArrayView first, QByteArrayView end);
    // The days [first, end) the filter's period covers; none for "All" (every
    // row, dates that do not read included). An unknown period covers nothing.
    static std::optional<std::pair<QDate, QDate>> periodDays(const ExpenseHistoryFilter &filter);
    static bool matchesPeriod(const QVariant &expenseDate, const ExpenseHistoryFilter &filter);

    static bool isCancelled(const QVariantMap &row);
    // The category a row's amount is totalled under: the text trimmed, "Other"
    // when that is empty.
    static QString categoryKey(const QVariant &category);
    // The fixed categories followed by the other trimmed category texts found,
    // without repeats, in character-code order.
    static QStringList allCategories(const QStringList &foundKeys);

    // A new custom range after one end was picked: the other end follows when
    // the range would be reversed.
    static std::pair<QDate, QDate> pickCustomDate(const QDate &from, const QDate &to, const QDate &picked, bool isFrom);

    // "Branch: … • Period: … • Category: …", the custom days and "Cancelled
    // shown" when they apply, joined by two spaces, a bullet, two spaces.
    static QString filterLabel(const ExpenseHistoryFilter &filter);

    // How a listed row reads: "<category> • <description>", and the date,
    // branch and mode that are not blank joined by " • ".
    static QString rowTitle(const QVariantMap &row);
    static QString rowDetails(const QVariantMap &row);
    static QString rowDate(const QVariantMap &row);
    static QString rowCategory(const QVariantMap &row);
    static double rowAmount(const QVariantMap &row);
};

} // namespace erp
