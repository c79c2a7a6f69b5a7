/*
 * Covers two groups of pure helpers: lenient readers and formatters for values exchanged with the
 * server, and the text that labels, titles and summarises a record on screen. The readers turn bad
 * input into a zero or an empty string, so the tables mostly list awkward input beside its
 * fallback. Results depend only on the arguments, apart from one check that feeds a formatted date
 * back into the financial-year reader.
 */
#include "models/server/server_value_rules.h"
#include "models/server/v9_display_text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace erp {
namespace {

using json = nlohmann::ordered_json;
using R = ServerValueRules;

TEST(ServerValueRulesTest, FinancialYearOfADateText)
{
    // The text must have exactly three parts joined by hyphens, with a numeric month from 1 to 12
    // and a usable year. The day is not examined, so "xx-04-2026" still gives a year. January 2000
    // belongs to the year that began in April 1999, written "1999-00" with the century dropped.
    const struct {
        QString text;
        QString year;
    } cases[] = {
        {QStringLiteral("31-03-2026"), QStringLiteral("2025-26")},
        {QStringLiteral("01-04-2026"), QStringLiteral("2026-27")},
        {QStringLiteral("1-4-2026"), QStringLiteral("2026-27")},
        {QStringLiteral("xx-04-2026"), QStringLiteral("2026-27")},
        {QStringLiteral(" 15-01-2000 "), QStringLiteral("1999-00")},
        {QStringLiteral("01-13-2026"), QString()},
        {QStringLiteral("01-00-2026"), QString()},
        {QStringLiteral("01/04/2026"), QString()},
        {QStringLiteral("01-04"), QString()},
        {QStringLiteral("01-04-2026-1"), QString()},
        {QStringLiteral("01-ap-2026"), QString()},
        {QStringLiteral("01-04-20x6"), QString()},
        {QStringLiteral("2026-04-01"), QString()},
        {QStringLiteral("01-04-99999999999"), QString()},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(R::_financialYearFromDateText(c.text), c.year) << c.text.toStdString();
}

TEST(ServerValueRulesTest, LenientReadersOfServerValues)
{
    // A real number is cut toward zero, but text must be a whole number: 12.9 gives 12 while
    // "12.9" gives 0. A null record is accepted and also gives 0.
    const struct {
        const char *name;
        json record;
        qint64 id;
    } ids[] = {
        {"number", json{{"id", 12}}, 12},           {"text", json{{"id", "12"}}, 12},
        {"real truncated", json{{"id", 12.9}}, 12}, {"negative real toward zero", json{{"id", -3.7}}, -3},
        {"word", json{{"id", "abc"}}, 0},           {"text with a point", json{{"id", "12.9"}}, 0},
        {"missing", json{{"name", "x"}}, 0},        {"no record", json(), 0},
    };
    for (const auto &c : ids)
        EXPECT_EQ(R::_idOf(c.record), c.id) << c.name;

    // Padding around numeric text is ignored, but a decimal comma makes it unreadable and gives 0.
    const struct {
        json value;
        double number;
    } doubles[] = {
        {json("12.5"), 12.5}, {json(12.5), 12.5}, {json(7), 7.0},     {json("12,5"), 0.0},
        {json(), 0.0},        {json("x"), 0.0},   {json(" 3 "), 3.0},
    };
    for (const auto &c : doubles)
        EXPECT_DOUBLE_EQ(R::_doubleOf(c.value), c.number) << c.value.dump();

    // A tiny negative must not show as "-0.00". The value 0.125 is exact in binary, so it is a
    // true tie and shows that halves round up to 0.13.
    const struct {
        double value;
        QString text;
    } money[] = {
        {0, QStringLiteral("0.00")},      {250.5, QStringLiteral("250.50")},
        {-5, QStringLiteral("-5.00")},    {1234567.891, QStringLiteral("1234567.89")},
        {-0.001, QStringLiteral("0.00")}, {0.125, QStringLiteral("0.13")},
    };
    for (const auto &c : money)
        EXPECT_EQ(R::_money(c.value), c.text) << c.value;

    EXPECT_EQ(R::_dateText(QDate(2026, 4, 1)), QStringLiteral("01-04-2026"));
    // The formatted date must be readable by the financial-year function, so the two have to keep
    // the same layout.
    EXPECT_EQ(R::_financialYearFromDateText(R::_dateText(QDate(2027, 3, 31))), QStringLiteral("2026-27"));
}

TEST(V9DisplayTextTest, LabelsTitlesAndSubtitles)
{
    // Each underscore becomes one space, even when doubled or leading, so spacing is not
    // collapsed.
    const struct {
        QString key;
        QString label;
    } labels[] = {
        {QStringLiteral("supplier_id"), QStringLiteral("Supplier Id")},
        {QStringLiteral("net_salary"), QStringLiteral("Net Salary")},
        {QStringLiteral("id"), QStringLiteral("Id")},
        {QStringLiteral("a__b"), QStringLiteral("A  B")},
        {QStringLiteral("_x"), QStringLiteral(" X")},
        {QString(), QString()},
    };
    for (const auto &c : labels)
        EXPECT_EQ(V9DisplayText::v9Label(c.key), c.label) << c.key.toStdString();

    // loan_name wins over name whatever the order in the row. Null and empty values are passed
    // over, and "Record " with the id, if there is one, is the last resort.
    const struct {
        const char *name;
        json row;
        QString title;
    } titles[] = {
        {"empty name falls to the id", json{{"id", 7}, {"name", ""}}, QStringLiteral("Record 7")},
        {"nothing", json::object(), QStringLiteral("Record ")},
        {"loan name first", json{{"name", "N"}, {"loan_name", "Car loan"}}, QStringLiteral("Car loan")},
        {"null skipped", json{{"loan_name", nullptr}, {"kind", "Cash to Bank"}}, QStringLiteral("Cash to Bank")},
        {"number as text", json{{"bill_number", 1042}}, QStringLiteral("1042")},
    };
    for (const auto &c : titles)
        EXPECT_EQ(V9DisplayText::v9RowTitle(c.row), c.title) << c.name;

    // The parts follow a fixed order, not that of the row: amount is first here and last in the
    // result. The null loan_status is dropped, yet the empty branch keeps its label, and notes
    // does not appear.
    const json row = {{"amount", "150.50"}, {"status", "ACTIVE"},     {"id", 9},           {"notes", "x"},
                      {"branch", ""},       {"loan_status", nullptr}, {"emi_amount", 1200}};
    EXPECT_EQ(V9DisplayText::_rowSubtitle(row),
              QStringLiteral("Id: 9 • Branch:  • Status: ACTIVE • Emi Amount: 1200 • Amount: 150.50"));
    EXPECT_EQ(V9DisplayText::_rowSubtitle(json::object()), QString());
}

} // namespace
} // namespace erp
