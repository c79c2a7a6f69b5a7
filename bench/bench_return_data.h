#pragma once

// The returns of the five-year data set: 5,000 sales returns of one unit
// (with one of its sold serials for a serial product) and 500 purchase
// returns, posted through the return store, and return credit applied to
// later bills of the same customers.

#include "database/returns/return_credit_store.h"
#include "database/returns/return_store.h"
#include "database/schema/sales_lookup_indexes.h"
#include "utils/all_branches.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/row_value.h"

#include <QDateTime>

#include <cstdio>

namespace erp::bench {

inline constexpr int kSaleReturnEvery = 49;
inline constexpr int kSaleReturnOffset = 7;
inline constexpr int kSaleReturns = 5000;

// The active sales bills that get a return: every 49th, the first 5,000.
inline QString returnedBills()
{
    return QStringLiteral("SELECT id FROM bills WHERE id %% %1 = %2 AND bill_status = 'ACTIVE' AND "
                          "COALESCE(service_job_card_id, 0) = 0 ORDER BY id LIMIT %3")
        .arg(kSaleReturnEvery)
        .arg(kSaleReturnOffset)
        .arg(kSaleReturns)
        .replace(QStringLiteral("%%"), QStringLiteral("%"));
}
inline constexpr int kPurchaseReturnEvery = 100;

inline Actor benchActor()
{
    Actor actor;
    actor.userId = 1;
    actor.branchScope = AllBranches::kName;
    return actor;
}

inline QDateTime dayAfter(const QVariant &date, int days, int hour)
{
    return QDateTime(QDate::fromString(date.toString().left(10), Qt::ISODate).addDays(days), QTime(hour, 0));
}

// The lookups a return reads by bill are the program's own (the open-time
// pass of the sales documents makes them); copies an earlier run of a bench
// added under other names are dropped, so the data set holds the indexes a
// shop's file holds.
inline void ensureBillLookupIndexes(Database &db)
{
    db.transaction([](Transaction &txn) {
        for (const char *copy :
             {"idx_bench_bill_items_bill", "idx_bench_customer_payments_bill", "idx_bench_product_serials_sale_bill"})
            txn.execute(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QString::fromLatin1(copy)));
        SalesLookupIndexes::ensure(txn);
    });
}

inline bool hasReturnData(Database &db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM document_returns")).toLongLong() > 0;
}

inline qint64 postSaleReturn(Database &db, qint64 billId, const QString &keyPrefix)
{
    const Rows lines = db.rawQuery(
        QStringLiteral("SELECT id, product_id FROM bill_items WHERE bill_id = ? ORDER BY id LIMIT 1"), {billId});
    const QVariant date = db.scalar(QStringLiteral("SELECT bill_date FROM bills WHERE id = ?"), {billId});
    const qint64 lineId = RowValue::integer(lines.first(), QStringLiteral("id"));
    // A serial product comes back with one of the serials the bill sold.
    QList<qint64> serials;
    const Rows sold = db.rawQuery(QStringLiteral("SELECT id FROM product_serials WHERE sale_bill_id = ? AND "
                                                 "product_id = ? AND status = 'SOLD' ORDER BY id LIMIT 1"),
                                  {billId, lines.first().value(QStringLiteral("product_id"))});
    if (!sold.isEmpty())
        serials << RowValue::integer(sold.first(), QStringLiteral("id"));
    ReturnPostRequest request;
    request.actor = benchActor();
    request.date = dayAfter(date, 1, 10);
    request.kind = ReturnKind::sale;
    request.lines = {{lineId, 1, serials}};
    request.paymentMode = QStringLiteral("Cash");
    request.reason = QStringLiteral("Customer returned one unit");
    request.requestKey = QStringLiteral("%1-%2").arg(keyPrefix).arg(billId, 10, 10, QLatin1Char('0'));
    request.settlement = ReturnSettlement::credit;
    request.sourceId = billId;
    return ReturnStore::post(db, request);
}

inline void addReturnData(Database &db)
{
    if (hasReturnData(db))
        return;
    ensureBillLookupIndexes(db);
    int sales = 0;
    int purchases = 0;
    int credits = 0;
    const Rows bills = db.rawQuery(QStringLiteral("SELECT id, customer_id FROM bills WHERE id IN (") + returnedBills() +
                                   QStringLiteral(") ORDER BY id"));
    for (const Row &bill : bills) {
        const qint64 billId = RowValue::integer(bill, QStringLiteral("id"));
        const qint64 note = postSaleReturn(db, billId, QStringLiteral("bench-sale-return"));
        ++sales;
        const qint64 available = ReturnCreditStore(db).availablePaise(note);
        if (available <= 0 || credits >= 1000)
            continue;
        const Rows targets = db.rawQuery(
            QStringLiteral(
                "SELECT id, bill_date FROM bills WHERE customer_id = ? AND id > ? AND bill_status = 'ACTIVE' "
                "AND balance_amount > 0 ORDER BY id LIMIT 1"),
            {bill.value(QStringLiteral("customer_id")), billId});
        if (targets.isEmpty())
            continue;
        ReturnCreditRequest credit;
        credit.actor = benchActor();
        credit.amountPaise = std::min<qint64>(available, 10000);
        credit.date = dayAfter(targets.first().value(QStringLiteral("bill_date")), 2, 11);
        credit.requestKey = QStringLiteral("bench-credit-%1").arg(note, 10, 10, QLatin1Char('0'));
        credit.returnId = note;
        credit.targetId = RowValue::integer(targets.first(), QStringLiteral("id"));
        try {
            ReturnCreditStore::apply(db, credit);
            ++credits;
        } catch (const ErpError &) {
            // A target whose receipts already cover it takes no credit.
        }
    }
    const Rows purchaseBills =
        db.rawQuery(QStringLiteral("SELECT id, purchase_date FROM purchase_bills WHERE id % ? = 3 ORDER BY id"),
                    {kPurchaseReturnEvery});
    for (const Row &purchase : purchaseBills) {
        const qint64 id = RowValue::integer(purchase, QStringLiteral("id"));
        // A unit of a line whose product is in stock and has no serials.
        const Rows items =
            db.rawQuery(QStringLiteral("SELECT i.id FROM purchase_items i JOIN products p ON p.id = i.product_id "
                                       "WHERE i.purchase_bill_id = ? AND p.stock > 0 AND NOT EXISTS (SELECT 1 FROM "
                                       "product_serials s WHERE s.purchase_item_id = i.id) ORDER BY i.id LIMIT 1"),
                        {id});
        if (items.isEmpty())
            continue;
        ReturnPostRequest request;
        request.actor = benchActor();
        request.date = dayAfter(purchase.value(QStringLiteral("purchase_date")), 1, 10);
        request.kind = ReturnKind::purchase;
        request.lines = {{RowValue::integer(items.first(), QStringLiteral("id")), 1, {}}};
        request.paymentMode = QStringLiteral("Bank");
        request.reason = QStringLiteral("Defective unit sent back");
        request.requestKey = QStringLiteral("bench-purchase-return-%1").arg(id, 10, 10, QLatin1Char('0'));
        request.settlement = ReturnSettlement::credit;
        request.sourceId = id;
        ReturnStore::post(db, request);
        ++purchases;
    }
    std::printf("Returns: %d sales, %d purchases, %d credit allocations\n", sales, purchases, credits);
}

} // namespace erp::bench
