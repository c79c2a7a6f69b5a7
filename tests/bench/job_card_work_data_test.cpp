// The job card advances the data set adds, on a file that already holds many
// receipts: each advance takes a receipt number no receipt holds yet.
#include "bench_job_card_data.h"

#include "support/sales_fixture.h"
#include "support/test_writes.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

class JobCardWorkDataTest : public test::SalesDatabaseTest {};

TEST_F(JobCardWorkDataTest, AdvanceReceiptsTakeNumbersAboveEveryReceiptInUse)
{
    // Open cards with every third id owe an advance receipt; the receipts
    // already written run past the numbers a fixed offset would give them.
    const qint64 customer = test::insert(*db, QStringLiteral("customers"),
                                         {{QStringLiteral("name"), QStringLiteral("Customer")},
                                          {QStringLiteral("mobile"), QStringLiteral("9000000001")}});
    for (int i = 1; i <= 6; ++i) {
        test::insert(*db, QStringLiteral("service_job_cards"),
                     {{QStringLiteral("job_card_number"), QStringLiteral("JC-%1").arg(i)},
                      {QStringLiteral("service_category"), QStringLiteral("CCTV")},
                      {QStringLiteral("customer_id"), customer},
                      {QStringLiteral("customer_name"), QStringLiteral("Customer")},
                      {QStringLiteral("product_or_project"), QStringLiteral("DVR")},
                      {QStringLiteral("estimate_date"), QStringLiteral("2026-11-02")},
                      {QStringLiteral("delivery_date"), QStringLiteral("2026-11-05")},
                      {QStringLiteral("delivery_time"), QStringLiteral("17:00")},
                      {QStringLiteral("job_status"), QStringLiteral("Work in Process")},
                      {QStringLiteral("created_at"), QStringLiteral("2026-11-02T10:00:00.000")}});
    }
    for (const int number : {1, 2, 400003, 400006, 400007}) {
        test::insert(*db, QStringLiteral("customer_payments"),
                     {{QStringLiteral("receipt_number"), QStringLiteral("REC-%1").arg(number, 5, 10, QLatin1Char('0'))},
                      {QStringLiteral("customer_id"), customer},
                      {QStringLiteral("amount"), 100.0},
                      {QStringLiteral("payment_date"), QStringLiteral("2026-11-01")}});
    }

    ASSERT_NO_THROW(bench::addJobCardWorkData(*db));

    const Rows advances = db->rawQuery(QStringLiteral(
        "SELECT receipt_number FROM customer_payments WHERE notes = 'Service Job Card Advance' ORDER BY id"));
    ASSERT_EQ(advances.size(), 2);
    for (const Row &advance : advances) {
        const QString number = advance.value(QStringLiteral("receipt_number")).toString();
        EXPECT_GT(number.mid(4).toLongLong(), 400007) << number.toStdString();
    }
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(DISTINCT receipt_number) FROM customer_payments")).toLongLong(),
              7);
}

} // namespace
} // namespace erp
