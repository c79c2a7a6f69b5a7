// A bill line's stored amounts read as numbers straight from their cells give
// what the lenient reader and the report rules give for the cell's value.
#include "models/reports/business_report_data.h"
#include "models/reports/report_row_rules.h"
#include "utils/money.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace erp {
namespace {

// Equal, or both not a number.
bool same(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

TEST(ReportBillLineTest, StoredAmountsReadAsTheirValuesRead)
{
    const QVariant values[] = {
        QVariant(),
        QVariant(qint64(0)),
        QVariant(qint64(1180)),
        QVariant(qint64(-9007199254740993)),
        QVariant(1180.25),
        QVariant(-0.005),
        QVariant(std::numeric_limits<double>::infinity()),
        QVariant(std::numeric_limits<double>::quiet_NaN()),
        QVariant(QStringLiteral("400")),
        QVariant(QStringLiteral(" 12.5 ")),
        QVariant(QStringLiteral("Rs 10")),
        QVariant(QString()),
        QVariant(QByteArray("12", 2)),
    };
    ReportBillLine line;
    line.cells = std::make_shared<ReportStoredCells>();
    // Room made first changes nothing of what is read back.
    line.cells->reserve(4096);
    for (const QVariant &value : values) {
        const ReportStoredCells::Cell cell = line.cells->add(value);
        const QVariant stored = line.value(cell);
        const std::string at = value.toString().toStdString() + " of type " + std::to_string(value.typeId());
        EXPECT_TRUE(same(line.lenientNumber(cell), Lenient::toDouble(stored))) << at;
        EXPECT_TRUE(same(line.reportNumber(cell), ReportRowRules::n(stored))) << at;
    }
}

} // namespace
} // namespace erp
