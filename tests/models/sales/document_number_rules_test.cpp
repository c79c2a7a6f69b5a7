/*
 * Pins two text rules used for document numbers: the financial year label taken from a stored
 * date, and the job card prefix taken from a service category. Both are plain lookups from one
 * value to one text, run over tables of input and expected result.
 */
#include "models/sales/document_number_rules.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>

namespace erp {
namespace {

// January to March belong to the year that began the previous April: 2000-01-05 gives 1999 and the
// last two digits of 2000, hence "1999-00". ISO text, with or without a time, and real date values
// are accepted alike.
TEST(FinancialYearTest, AprilToMarch)
{
    const QList<std::pair<QVariant, const char *>> cases{
        {QStringLiteral("2025-03-31"), "2024-25"},
        {QStringLiteral("2025-04-01T00:00:00"), "2025-26"},
        {QStringLiteral("2025-03-15"), "2024-25"},
        {QStringLiteral("2025-12-31 23:59:59"), "2025-26"},
        {QStringLiteral("2000-01-05"), "1999-00"},
        {QDate(2026, 4, 1), "2026-27"},
        {QDateTime(QDate(2027, 3, 31), QTime(23, 0), Qt::LocalTime), "2026-27"},
        // Not a date: the columns' default text.
        {QStringLiteral("31-03-2025"), "2026-27"},
        {QStringLiteral(""), "2026-27"},
        {QVariant(), "2026-27"},
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(DocumentNumberRules::financialYearFor(value), QString::fromUtf8(expected))
            << value.toString().toStdString();
}

TEST(JobCardPrefixTest, EachCategoryWithItsOwnPrefixOthersShareJc)
{
    const QList<std::pair<const char *, const char *>> cases{
        {"CCTV", "JC-CCTV"},
        {"Computer & Laptop", "JC-COM"},
        {"Mobile", "JC-MOB"},
        {"App & Web Development", "JC-APP"},
        // Exact text only: another spelling or blank falls back to "JC".
        {"cctv", "JC"},
        {"Mobile ", "JC"},
        {"Printer", "JC"},
        {"", "JC"},
    };
    // The category is streamed into the message because the failing row could not be told from the
    // prefix alone: four rows expect "JC".
    for (const auto &[category, prefix] : cases)
        EXPECT_EQ(DocumentNumberRules::jobCardPrefix(QString::fromUtf8(category)), QString::fromUtf8(prefix))
            << category;
}

} // namespace
} // namespace erp
