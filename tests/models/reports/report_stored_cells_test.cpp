// Stored values kept as cells of one buffer read back as the row maps carry
// them: the same storage class and value, whatever was added after them.
#include "models/reports/report_stored_cells.h"

#include <gtest/gtest.h>

#include <vector>

namespace erp {
namespace {

TEST(ReportStoredCellsTest, EveryValueReadsBackWithItsStorageClass)
{
    const QVariant values[] = {
        QVariant(),
        QVariant(qint64(0)),
        QVariant(qint64(-9007199254740993)),
        QVariant(1180.25),
        QVariant(-0.005),
        QVariant(QStringLiteral("INV-1 ")),
        QVariant(QString()),
        QVariant(QStringLiteral("400")),
        QVariant(QStringLiteral("Ashā \u20b9 கடை")),
        QVariant(QByteArray("\x00\x01raw", 5)),
        QVariant(QStringLiteral("2025-03-12T10:00:00.000")),
    };
    ReportStoredCells cells;
    std::vector<ReportStoredCells::Cell> added;
    for (const QVariant &value : values)
        added.push_back(cells.add(value));
    // Texts added straight from stored bytes read the same as those added as values.
    const ReportStoredCells::Cell fromBytes = cells.text(QByteArrayView("Metro Traders"));
    for (std::size_t i = 0; i < added.size(); ++i) {
        const QVariant read = cells.value(added[i]);
        EXPECT_EQ(read.typeId(), values[i].typeId()) << i;
        EXPECT_EQ(read, values[i]) << i;
    }
    EXPECT_EQ(cells.value(fromBytes), QVariant(QStringLiteral("Metro Traders")));
    EXPECT_EQ(cells.value(cells.integer(42)), QVariant(qint64(42)));
    EXPECT_EQ(cells.value(cells.real(0.1)), QVariant(0.1));
}

TEST(ReportStoredCellsTest, CellsCopiedFromAnotherListReadBackTheSame)
{
    const QVariant values[] = {QVariant(),
                               QVariant(qint64(7)),
                               QVariant(2.5),
                               QVariant(QStringLiteral("RCPT-19")),
                               QVariant(QStringLiteral("கடை \u20b9")),
                               QVariant(QByteArray("\x00b", 2))};
    ReportStoredCells from;
    // Bytes ahead of the copied ones, so a copy that keeps the old offsets reads the wrong bytes.
    ReportStoredCells to;
    to.add(QVariant(QStringLiteral("2025-01-01 09:30:00")));
    for (const QVariant &value : values) {
        const ReportStoredCells::Cell copied = to.copy(from, from.add(value));
        const QVariant read = to.value(copied);
        EXPECT_EQ(read.typeId(), value.typeId()) << qPrintable(value.toString());
        EXPECT_EQ(read, value) << qPrintable(value.toString());
    }
}

} // namespace
} // namespace erp
