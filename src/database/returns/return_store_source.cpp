/*
 * Gathers one bill with what is needed to start a return against it: the projected bill, its lines
 * with the quantity already returned and the serials that still may go back, and the amounts
 * outstanding and refundable. The bill is checked first, then its lines are reconciled with the
 * grand total, and only then are the figures worked out. The reads share one deferred transaction,
 * so they describe one state of the database.
 */
#include "database/returns/return_credit_store.h"
#include "database/returns/return_source_reads.h"
#include "database/returns/return_store.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/row_value.h"

#include <algorithm>

namespace erp {

namespace {

// The serials of a line that may still go back: sold ones on a sales bill,
// unsold and unbooked ones on a purchase bill.
QVariantList eligibleSerials(ReturnKind kind, const Rows &serials)
{
    QVariantList eligible;
    for (const Row &serial : serials) {
        const QString status = RowValue::text(serial, QStringLiteral("status"));
        const bool keep = kind == ReturnKind::sale
                              ? status == QLatin1String("SOLD")
                              : status == QLatin1String("AVAILABLE") &&
                                    !RowValue::isPresent(serial, QStringLiteral("sale_bill_id")) &&
                                    !RowValue::isPresent(serial, QStringLiteral("service_job_card_id"));
        if (keep)
            eligible.append(serial);
    }
    return eligible;
}

} // namespace

QVariantMap ReturnStore::source(Database &db, ReturnKind kind, qint64 sourceId)
{
    // The method opens its own transaction, so a caller already inside one is turned away.
    if (db.inTransaction())
        throw StateError(QStringLiteral("Source loading requires a database"));
    return db.transaction(
        [&](Transaction &txn) {
            const ReturnSourceReads reads(txn, kind, sourceId);
            const std::optional<Row> bill = reads.bill();
            if (!bill)
                throw StateError(QStringLiteral("Original bill was not found"));
            // A sale bill tied to a service job card is refused like a cancelled one; purchase
            // bills skip the job card test.
            if (RowValue::text(*bill, QStringLiteral("bill_status")).toUpper() == QLatin1String("CANCELLED") ||
                (kind == ReturnKind::sale && RowValue::integer(*bill, QStringLiteral("service_job_card_id")) > 0)) {
                throw StateError(QStringLiteral("Choose an active product bill for this return"));
            }
            const ReturnStore store(txn);
            const Row projected = store.projectBills(kind, {*bill}).first();

            const Rows lines = reads.lines();
            const qint64 grand = Money::toPaise(RowValue::real(*bill, QStringLiteral("grand_total")));
            qint64 sum = 0;
            for (const Row &line : lines)
                sum += Money::toPaise(RowValue::real(line, QStringLiteral("total")));
            // One paisa of rounding drift is accepted; a larger gap, or a bill without lines,
            // stops here.
            if (lines.isEmpty() || std::abs(sum - grand) > 1)
                throw StateError(QStringLiteral("Original item totals need discount/tax review before returning"));

            QVariantList items;
            for (qsizetype i = 0; i < lines.size(); ++i) {
                Row item = lines.at(i);
                const qint64 id = RowValue::integer(item, QStringLiteral("id"));
                const qint64 product = RowValue::integer(item, QStringLiteral("product_id"));
                qint64 total = Money::toPaise(RowValue::real(item, QStringLiteral("total")));
                // The last line absorbs the drift so the items add up to the bill exactly: three
                // lines of 33.33 against 100.00 give sum 9999 and grand 10000, so the last becomes
                // 33.34.
                if (i == lines.size() - 1)
                    total += grand - sum;
                item.insert(QStringLiteral("returned_quantity"), reads.returnedQuantity(id));
                item.insert(QStringLiteral("total"), Money::fromPaise(total));
                item.insert(QStringLiteral("eligible_serials"), eligibleSerials(kind, reads.lineSerials(id, product)));
                items.append(item);
            }

            const qint64 paid = reads.paidPaise(*bill);
            const qint64 returned = store.returnedPaise(kind, sourceId);
            const qint64 applied = ReturnCreditStore(txn).appliedPaise(kind, sourceId);
            // The upper bound is held at 0 or more because std::clamp needs low <= high. A bill of
            // 100000 paise with 20000 returned, 10000 applied and 50000 paid leaves 20000.
            const qint64 outstanding =
                std::clamp(grand - returned - applied - paid, qint64(0), std::max(grand, qint64(0)));
            // Capped by what was paid: 50000 paid with 5000 refunded leaves 45000, and refunds
            // beyond the payment give 0.
            const qint64 refundable = std::clamp(paid - reads.refundedPaise(), qint64(0), std::max(paid, qint64(0)));
            return QVariantMap{{QStringLiteral("bill"), projected},
                               {QStringLiteral("items"), items},
                               {QStringLiteral("outstanding_paise"), outstanding},
                               {QStringLiteral("refundable_paise"), refundable}};
        },
        Database::TransactionMode::Deferred);
}

} // namespace erp
