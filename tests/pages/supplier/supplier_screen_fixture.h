/*
 * Gives supplier page tests a billing window signed in under a fixed clock, and stages the
 * supplier data they look at. The bill and payment builders write straight to their tables with
 * numbers and balances of their own, so a test can set up a state without going through the
 * purchase or payment steps. Bills count on one counter; payments and returns share another. The
 * helpers after the builders read the database or the widget tree back for checks.
 */
#pragma once

#include "../billing/billing_fixture.h"

#include "database/accounts/payment_settlement_store.h"
#include "database/purchases/supplier_store.h"
#include "support/live_refresh_wait.h"
#include "support/return_note_rows.h"
#include "utils/money_text.h"
#include "widgets/snack_bar.h"

#include <QDateTime>
#include <QLabel>

namespace erp::test {

// The billing fixture's window and stack, signed in again on a session whose
// clock stands still at `now`, with builders for suppliers, their bills,
// payments, returns and settlements written as the files hold them.
class SupplierScreenFixture : public BillingFixture {
protected:
    void SetUp() override
    {
        BillingFixture::SetUp();
        // The new session replaces the one from the base set-up before the sign-in, so the sign-in
        // happens under the fixed clock. The lambda reads the field at each call, so a test that
        // assigns `now` later moves the session's time.
        session = makeSession(store, [this] { return now; });
        signInAdmin();
    }

    // Goes through the store's own insert, unlike the bill and payment builders. Left out,
    // `creditDays` is passed on as a null QVariant, not as 0 days.
    qint64 addSupplier(const QString &name, double opening = 0.0, const QVariant &creditDays = {},
                       const QString &mobile = {}, const QString &gstin = {})
    {
        return SupplierStore(*db).insertSupplier(map({{"name", name},
                                                      {"opening_balance", opening},
                                                      {"credit_days", creditDays},
                                                      {"mobile", mobile},
                                                      {"gstin", gstin}}));
    }
    // The whole total starts as due: a total of 500 is stored as both grand_total and
    // balance_amount. addPayment writes its own row and issues no update of this balance.
    qint64 addBill(qint64 supplierId, const QString &date, double total,
                   const QString &status = QStringLiteral("ACTIVE"),
                   const QString &branch = QStringLiteral("Head Office"))
    {
        // The counter goes up before it is formatted, so the first bill is PUR-00001, the number
        // addSettlement names.
        return insert(*db, QStringLiteral("purchase_bills"),
                      map({{"purchase_number", QStringLiteral("PUR-%1").arg(++bills, 5, 10, QLatin1Char('0'))},
                           {"supplier_id", supplierId},
                           {"purchase_date", date},
                           {"branch", branch},
                           {"grand_total", total},
                           {"balance_amount", total},
                           {"bill_status", status}}));
    }
    // A null `bill` leaves the payment tied to no bill. `year` is stored as given and not worked
    // out from `date`, so a payment dated outside 2026-27 needs its own.
    qint64 addPayment(qint64 supplierId, const QString &date, double amount, const QVariant &bill = {},
                      const QString &notes = {}, const QString &branch = QStringLiteral("Head Office"),
                      const QString &year = QStringLiteral("2026-27"))
    {
        return insert(*db, QStringLiteral("supplier_payments"),
                      map({{"receipt_number", QStringLiteral("OLD-%1").arg(++payments)},
                           {"supplier_id", supplierId},
                           {"purchase_bill_id", bill},
                           {"payment_date", date},
                           {"branch", branch},
                           {"financial_year", year},
                           {"amount", amount},
                           {"payment_mode", QStringLiteral("Cash")},
                           {"notes", notes}}));
    }
    // A posted purchase return of `totalPaise` on the bill, `refundPaise` of
    // it paid back.
    qint64 addReturn(qint64 supplierId, qint64 billId, const QString &date, qint64 totalPaise, qint64 refundPaise)
    {
        // Amounts are whole paise here, while addBill takes a double. A return of 10000 with 4000
        // refunded takes 6000 off the due; a refund above the total would make that negative. The
        // key draws on the payment counter, so after one payment and one return the next payment
        // is OLD-3. The source number is built from the row id, so it matches addBill's number
        // only while ids and the bill counter run in step.
        return insertReturnNote(*db, QStringLiteral("return-%1").arg(++payments), 0,
                                map({{"kind", QStringLiteral("purchase")},
                                     {"party_id", supplierId},
                                     {"source_id", billId},
                                     {"source_number", QStringLiteral("PUR-%1").arg(billId, 5, 10, QLatin1Char('0'))},
                                     {"return_date", date},
                                     {"due_reduction_paise", totalPaise - refundPaise},
                                     {"refund_paise", refundPaise},
                                     {"total_paise", totalPaise}}));
    }
    void addSettlement(qint64 supplierId, const QString &type, const QString &date, double amount)
    {
        db->transaction([&](Transaction &txn) {
            PaymentSettlementStore::Settlement settlement;
            settlement.partyId = supplierId;
            settlement.partyType = QStringLiteral("SUPPLIER");
            settlement.settlementType = type;
            settlement.settlementDate = date;
            settlement.amount = amount;
            settlement.sourceType = QStringLiteral("PURCHASE_BILL");
            // The same bill number for any supplier, so a test that needs the two to match must
            // add that supplier's bill first.
            settlement.sourceNumber = QStringLiteral("PUR-00001");
            settlement.branch = QStringLiteral("Head Office");
            PaymentSettlementStore::recordPaymentSettlement(txn, settlement);
        });
    }
    QVariantMap supplierRow(qint64 id)
    {
        // An unknown id gives an empty map, as value(0) of an empty list is a default value.
        return db->rawQuery(QStringLiteral("SELECT * FROM suppliers WHERE id = ?"), {id}).value(0);
    }

    template <typename T> T *on(QWidget *within, const QString &name) const
    {
        // Searches all descendants, not just direct children. A miss is recorded as a failure but
        // does not stop the test, so callers must check for null.
        T *found = within->findChild<T *>(name);
        EXPECT_NE(found, nullptr) << "no control named " << name.toStdString();
        return found;
    }
    QString textOf(QWidget *within, const QString &name) const
    {
        auto *label = on<QLabel>(within, name);
        return label ? label->text() : QString();
    }
    // Lets the live refresh that follows a page's first showing run.
    static void settle() { EXPECT_TRUE(liveRefreshSettled()) << "the live refresh never ended"; }

    QString snackOn(QWidget *anchor) const
    {
        SnackBar *bar = SnackBar::current(anchor);
        return bar ? bar->text() : QString();
    }

    // Falls inside 2026-27, the year addPayment uses by default.
    QDateTime now{QDate(2026, 8, 15), QTime(12, 0)};
    int bills = 0;
    int payments = 0;
};

} // namespace erp::test
