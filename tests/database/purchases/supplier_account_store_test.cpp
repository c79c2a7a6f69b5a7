/*
 * Checks the purchases and payments of a supplier summed before and within a period. The fixture
 * writes bills, payments and refunds as plain rows with dates in many forms, and a second
 * calculation in C++ reads them back through the row stores and sorts each one by its parsed date.
 * The tests compare the store's sums, returned by supplier id, with that calculation, with figures
 * worked out by hand, or with the store's direct period query. The last test covers the bill list
 * and document dates of a single supplier.
 */
#include "database/customers/party_balance_ledger.h"
#include "database/purchases/purchase_bill_store.h"
#include "database/purchases/supplier_account_store.h"
#include "database/purchases/supplier_payment_store.h"
#include "models/purchases/purchase_period_rules.h"
#include "support/database_fixtures.h"
#include "support/purchase_fixture.h"
#include "support/return_note_rows.h"
#include "support/test_writes.h"
#include "utils/row_value.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

// Purchases and payments of two suppliers around the calendar year 2026, in
// the forms the files hold: plain days, date-times, other texts, statuses in
// any case and spacing.
class SupplierAccountStoreTest : public test::PurchaseDatabaseTest {
protected:
    void SetUp() override
    {
        PurchaseDatabaseTest::SetUp();
        // A second supplier, so that sums which mix up suppliers are noticed.
        other = SupplierStore(*db).insertSupplier(test::map({{"name", QStringLiteral("Zen Supplies")}}));
    }

    // The counter gives each bill its own number, padded to five digits: PUR-00001, PUR-00002 and
    // so on.
    void addBill(qint64 supplierId, const QString &date, double total, const QString &status = QStringLiteral("ACTIVE"))
    {
        test::insert(*db, QStringLiteral("purchase_bills"),
                     test::map({{"purchase_number", QStringLiteral("PUR-%1").arg(++bills, 5, 10, QLatin1Char('0'))},
                                {"supplier_id", supplierId},
                                {"purchase_date", date},
                                {"grand_total", total},
                                {"bill_status", status}}));
    }
    // A null bill stands for a payment that is not tied to a purchase bill.
    void addPayment(qint64 supplierId, const QString &date, double amount, const QVariant &bill = {})
    {
        test::insert(*db, QStringLiteral("supplier_payments"),
                     test::map({{"receipt_number", QStringLiteral("SPAY-%1").arg(++payments)},
                                {"supplier_id", supplierId},
                                {"purchase_bill_id", bill},
                                {"payment_date", date},
                                {"amount", amount}}));
    }
    // The refund is given in hundredths, so 2550 means 25.50. The note's total is 1000 higher than
    // the refund, so a sum that took the total by mistake would be off by 10. The key shares the
    // payment counter, which leaves gaps in the SPAY numbers.
    void addRefund(qint64 supplierId, const QString &date, qint64 refundPaise)
    {
        test::insertReturnNote(*db, QStringLiteral("key-%1").arg(++payments), 0,
                               test::map({{"kind", QStringLiteral("purchase")},
                                          {"party_id", supplierId},
                                          {"return_date", date},
                                          {"refund_paise", refundPaise},
                                          {"total_paise", 1000 + refundPaise}}));
    }

    // The master's rule applied row by row to what the row stores read.
    SupplierPeriodSums reference(qint64 supplierId, const PurchasePeriodRange &range)
    {
        SupplierPeriodSums sums;
        // This list holds the bills of all suppliers, so the supplier is filtered here. The
        // payments further down are asked for by supplier.
        for (const QVariantMap &bill : PurchaseBillStore(*db).getPurchaseBills()) {
            // The status is trimmed and put in capitals first, so " cancelled " is left out while
            // an empty status still counts.
            if (RowValue::trimmedText(bill, QStringLiteral("bill_status")).toUpper() == QLatin1String("CANCELLED") ||
                RowValue::integer(bill, QStringLiteral("supplier_id")) != supplierId)
                continue;
            // A date that cannot be parsed puts the bill in neither sum, instead of counting it as
            // early.
            const auto moment = PurchasePeriodRules::parse(bill.value(QStringLiteral("purchase_date")));
            if (!moment)
                continue;
            const double amount = RowValue::real(bill, QStringLiteral("grand_total"));
            // What is neither before the start nor inside the range lies after it and is dropped.
            if (*moment < range.start())
                sums.purchasesBefore += amount;
            else if (range.contains(*moment))
                sums.purchasesWithin += amount;
        }
        // The same split for payments, by payment date; there is no status to look at here.
        for (const QVariantMap &payment : SupplierPaymentStore(*db).getSupplierPayments(supplierId)) {
            const auto moment = PurchasePeriodRules::parse(payment.value(QStringLiteral("payment_date")));
            if (!moment)
                continue;
            const double amount = RowValue::real(payment, QStringLiteral("amount"));
            if (*moment < range.start())
                sums.paidBefore += amount;
            else if (range.contains(*moment))
                sums.paidWithin += amount;
        }
        return sums;
    }

    qint64 other = 0;
    int bills = 0;
    int payments = 0;
};

// Each row sits on one side of a rule: the last day of the year, the year after, the year before,
// a cancelled bill, an empty status, an unusable date. The sums are checked against fixed figures
// first and the reference after that.
TEST_F(SupplierAccountStoreTest, YearSumsFollowTheRowByRowRule)
{
    addBill(supplier, QStringLiteral("2026-12-31"), 100.25);
    // Still inside: the last day counts up to its end, not just at midnight.
    addBill(supplier, QStringLiteral("2026-12-31T23:59:59"), 10);
    addBill(supplier, QStringLiteral("2027-01-01"), 7000); // after: nowhere
    addBill(supplier, QStringLiteral("2025-06-30"), 400);  // before
    addBill(supplier, QStringLiteral("2026-05-01"), 900, QStringLiteral(" cancelled "));
    addBill(supplier, QStringLiteral("2026-05-02"), 50, QString()); // empty status is active
    addBill(supplier, QStringLiteral("31-03-2026"), 3000);          // no ISO date: nowhere
    addBill(other, QStringLiteral("2026-02-01T10:00:00+05:30"), 80.10);
    // Six hours before the year begins, so it counts as paid before.
    addPayment(supplier, QStringLiteral("2025-12-31T18:00:00"), 150);
    addPayment(supplier, QStringLiteral("2026-03-01T10:00:00"), 60.5, 1);
    // There is no month 13, and the 999 must show up in neither sum.
    addPayment(supplier, QStringLiteral("2026-13-01"), 999);
    addPayment(other, QStringLiteral("2026-02-02"), 80.10);
    addRefund(supplier, QStringLiteral("2026-04-10T10:00:00.000"), 2550);
    addRefund(supplier, QStringLiteral("2024-04-10T10:00:00.000"), 1000);

    // Any moment in 2026 gives the same calendar year; the day passed in does not cut the period
    // short.
    const PurchasePeriodRange year = PurchasePeriodRules::range(QStringLiteral("Year"), QDateTime({2026, 8, 1}, {}));
    const QHash<qint64, SupplierPeriodSums> sums =
        SupplierAccountStore(*db).getSupplierPeriodSums(year.start(), year.end());

    const SupplierPeriodSums mine = sums.value(supplier);
    // 100.25 + 10 + 50. The cancelled 900, the 3000 without an ISO date and the 7000 of the next
    // year are left out.
    EXPECT_DOUBLE_EQ(mine.purchasesWithin, 160.25);
    EXPECT_DOUBLE_EQ(mine.purchasesBefore, 400);
    // A refund lowers what was paid: 60.50 less 25.50 leaves 35.
    EXPECT_DOUBLE_EQ(mine.paidWithin, 60.5 - 25.5);
    // The refund of 2024 falls before the year, so 150 less 10 leaves 140.
    EXPECT_DOUBLE_EQ(mine.paidBefore, 150 - 10);
    // The two calculations may add the same numbers in a different order, so the comparison allows
    // for rounding in the last digits.
    for (const qint64 id : {supplier, other}) {
        const SupplierPeriodSums expected = reference(id, year);
        const SupplierPeriodSums actual = sums.value(id);
        EXPECT_NEAR(actual.purchasesBefore, expected.purchasesBefore, 1e-9) << id;
        EXPECT_NEAR(actual.purchasesWithin, expected.purchasesWithin, 1e-9) << id;
        EXPECT_NEAR(actual.paidBefore, expected.paidBefore, 1e-9) << id;
        EXPECT_NEAR(actual.paidWithin, expected.paidWithin, 1e-9) << id;
    }
}

TEST_F(SupplierAccountStoreTest, EveryPeriodMatchesTheRule)
{
    // The dates sit on the edges around 5 August 2026, a Wednesday: Monday the 3rd, the last
    // millisecond of the Sunday before it, Sunday the 9th, the days just outside the month, and
    // the 5th itself in compact form.
    const QStringList dates = {QStringLiteral("2026-08-03"),          QStringLiteral("2026-08-02T23:59:59.999"),
                               QStringLiteral("2026-08-09T12:00:00"), QStringLiteral("2026-07-31"),
                               QStringLiteral("2026-09-01"),          QStringLiteral("20260805")};
    double amount = 10;
    for (const QString &date : dates) {
        // The amount rises before each use, so the first bill is 11.01 and its payment 5.505. With
        // a different amount on each row, one that lands in the wrong sum changes the result.
        addBill(supplier, date, amount += 1.01);
        addPayment(supplier, date, amount / 2);
    }
    const QDateTime now({2026, 8, 5}, {15, 0});
    for (const QString &period :
         {QStringLiteral("Day"), QStringLiteral("Week"), QStringLiteral("Month"), QStringLiteral("Year")}) {
        const PurchasePeriodRange range = PurchasePeriodRules::range(period, now);
        const SupplierPeriodSums actual =
            SupplierAccountStore(*db).getSupplierPeriodSums(range.start(), range.end()).value(supplier);
        // The same rows are split again for each period: a bill of 3 August lies before the day,
        // but within the week, the month and the year.
        const SupplierPeriodSums expected = reference(supplier, range);
        EXPECT_NEAR(actual.purchasesBefore, expected.purchasesBefore, 1e-9) << period.toStdString();
        EXPECT_NEAR(actual.purchasesWithin, expected.purchasesWithin, 1e-9) << period.toStdString();
        EXPECT_NEAR(actual.paidBefore, expected.paidBefore, 1e-9) << period.toStdString();
        EXPECT_NEAR(actual.paidWithin, expected.paidWithin, 1e-9) << period.toStdString();
    }
}

// The list reads a period from the kept totals and the rows dated from a few
// days before it on: rows whose text sorts apart from their moment (zone
// offsets, blanks, signs, compact forms), and a supplier written on a
// connection that keeps no totals, still land where the rule puts them.
TEST_F(SupplierAccountStoreTest, KeptTotalsGiveTheRuleForDatesOfEveryForm)
{
    // The first two sort against their moments: 23:30 on the 2nd at -09:00 is 08:30 UTC on the
    // 3rd, while 01:00 on the 3rd at +14:00 is 11:00 UTC on the 2nd. A leading blank or plus sorts
    // before every digit, and the compact form sorts after all texts that begin with "2026-".
    const QStringList dates = {QStringLiteral("2026-08-02T23:30:00-09:00"),
                               QStringLiteral("2026-08-03T01:00:00+14:00"),
                               QStringLiteral(" 2026-08-03"),
                               QStringLiteral("+2026-08-04"),
                               QStringLiteral("20260803T0100"),
                               QStringLiteral("2026-07-29T10:00:00+99:00"),
                               QStringLiteral("2025-03-31"),
                               QStringLiteral("2026-08-01"),
                               QStringLiteral("2027-01-05"),
                               QStringLiteral("not a date")};
    double amount = 5;
    for (const QString &date : dates) {
        addBill(supplier, date, amount += 2.37);
        addPayment(supplier, date, amount / 3);
        // A tenth of the amount, in hundredths and cut to a whole number: 7.37 gives 73, which is
        // 0.73.
        addRefund(supplier, date, qint64(amount * 10));
    }
    // A second connection to the same file. Its bill of 640 is the only one this supplier has
    // here, so if it were missed, the supplier's sums would stay at zero.
    auto elsewhere = test::openFile(db->path());
    elsewhere->transaction([this](Transaction &txn) {
        txn.insert(QStringLiteral("purchase_bills"), {{QStringLiteral("purchase_number"), QStringLiteral("PUR-X")},
                                                      {QStringLiteral("supplier_id"), other},
                                                      {QStringLiteral("purchase_date"), QStringLiteral("2026-08-04")},
                                                      {QStringLiteral("grand_total"), 640.0}});
    });
    const QDateTime now({2026, 8, 5}, {15, 0});
    for (const QString &period :
         {QStringLiteral("Day"), QStringLiteral("Week"), QStringLiteral("Month"), QStringLiteral("Year")}) {
        // Names the period in the failure messages of the checks below, which print just the
        // supplier id.
        SCOPED_TRACE(period.toStdString());
        const PurchasePeriodRange range = PurchasePeriodRules::range(period, now);
        const QHash<qint64, SupplierPeriodSums> sums =
            SupplierAccountStore(*db).getSupplierPeriodSums(range.start(), range.end());
        for (const qint64 id : {supplier, other}) {
            const SupplierPeriodSums expected = reference(id, range);
            const SupplierPeriodSums actual = sums.value(id);
            // Refunds are negative payments the row-by-row reference leaves out.
            const SupplierPeriodSums plain =
                SupplierAccountStore::periodSums(*db, range.start().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")),
                                                 range.end().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")))
                    .value(id);
            // Purchases are held against the row-by-row rule. Payments are held against
            // periodSums, which gets the same bounds as text down to the millisecond.
            EXPECT_NEAR(actual.purchasesBefore, expected.purchasesBefore, 1e-9) << id;
            EXPECT_NEAR(actual.purchasesWithin, expected.purchasesWithin, 1e-9) << id;
            EXPECT_NEAR(actual.paidBefore, plain.paidBefore, 1e-9) << id;
            EXPECT_NEAR(actual.paidWithin, plain.paidWithin, 1e-9) << id;
        }
    }
    // The program's next commit counts the supplier written elsewhere again.
    db->transaction([](Transaction &txn) { PartyBalanceLedger::settle(txn); });
}

// The other supplier's bill is dated 2027 so that it would stand out in either result.
TEST_F(SupplierAccountStoreTest, SupplierBillsAndDatesAreThatSuppliersOnly)
{
    addBill(supplier, QStringLiteral("2026-04-02"), 100);
    addBill(other, QStringLiteral("2027-04-02"), 100);
    // A cancelled bill is left out of the sums but still belongs in the list and among the dates.
    addBill(supplier, QStringLiteral("2026-05-02"), 100, QStringLiteral("CANCELLED"));
    addPayment(supplier, QStringLiteral("2031-01-05T10:00:00"), 5);
    const Rows rows = PurchaseBillStore(*db).getSupplierPurchaseBills(supplier);
    // An ASSERT, because the next checks read the first row.
    ASSERT_EQ(rows.size(), 2);
    // The later bill comes first although it was also added later, so the expected order is newest
    // date first.
    EXPECT_EQ(rows.at(0).value(QStringLiteral("purchase_date")).toString(), QStringLiteral("2026-05-02"));
    EXPECT_TRUE(rows.at(0).contains(QStringLiteral("linked_paid_amount")));
    QStringList dates;
    for (const QVariant &date : SupplierAccountStore(*db).getSupplierDocumentDates(supplier))
        dates.append(date.toString());
    // Sorted here, so the test does not depend on the order in which the store returns the dates.
    dates.sort();
    // The payment's date-time comes back as its day alone, next to the days of both bills.
    EXPECT_EQ(dates,
              QStringList({QStringLiteral("2026-04-02"), QStringLiteral("2026-05-02"), QStringLiteral("2031-01-05")}));
}

} // namespace
} // namespace erp
