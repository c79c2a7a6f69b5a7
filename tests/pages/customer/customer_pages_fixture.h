/*
 * Stores one customer, writes rows for that customer straight into the tables, and opens the
 * customer pages over them for tests. The builders and the page openers share `customerId`, the
 * session and the database, so what a builder stores is what a page opened afterwards loads; a
 * page already open has to be refreshed to see it. The payment and voucher openers also count the
 * pages' results in `results` and keep the latest in `lastResult`, which tests wait on. Answers to
 * dialogs are set up before the click that raises the dialog.
 */
#pragma once

#include "../billing/billing_fixture.h"
#include "support/event_wait.h"

#include "database/accounts/payment_settlement_store.h"
#include "models/customers/customer.h"
#include "pages/customer/customer_advance_voucher_page.h"
#include "pages/customer/customer_ledger_page.h"
#include "pages/customer/customer_payment_page.h"
#include "support/return_note_rows.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>

namespace erp::test {

// A signed-in administrator on a session whose clock the test sets, the
// program's database with one customer, and builders for that customer's
// bills, receipts and settlement records.
class CustomerPagesFixture : public BillingFixture {
protected:
    void SetUp() override
    {
        BillingFixture::SetUp();
        // The lambda reads the member at each call, so a test that assigns `clock` later also
        // moves the time of this session.
        session = makeSession(store, [this] { return clock; });
        signInAdmin();
        customerId = insert(*db, QStringLiteral("customers"),
                            map({{"name", QStringLiteral("  ravi Kumar")},
                                 {"mobile", QStringLiteral("9876543210")},
                                 {"city", QStringLiteral("Tiruppur")}}));
    }

    // Reads the stored row afresh and lays `changes` over it in memory only. With {"city",
    // "Erode"} the returned customer has that city while the table still says Tiruppur.
    Customer customer(const QVariantMap &changes = {})
    {
        QVariantMap stored =
            db->rawQuery(QStringLiteral("SELECT * FROM customers WHERE id = ?"), {customerId}).value(0);
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            stored.insert(it.key(), it.value());
        return Customer::fromMap(stored);
    }

    // The row is inserted past the session, so the session has to reload its company configuration
    // before a page can be expected to know the branch.
    void addBranch(const QString &name)
    {
        insert(*db, QStringLiteral("company_branches"), map({{"branch_name", name}}));
        session->reloadCompanyConfiguration(helper());
    }

    // The balance is the total less `received`: 2000 with 750 received leaves 1250. Anything
    // received gives PARTIAL, even 500 of 500. The financial year column stays 2026-27 whatever
    // `date` is, so only the date places a bill in another year, and no receipt row is written for
    // `received`.
    qint64 addBill(const QString &number, double total, double received = 0.0,
                   const QString &date = QStringLiteral("2026-05-02"),
                   const QString &branch = QStringLiteral("Head Office"))
    {
        return insert(*db, QStringLiteral("bills"),
                      map({{"bill_number", number},
                           {"bill_type", QStringLiteral("GST")},
                           {"branch", branch},
                           {"customer_id", customerId},
                           {"customer_name", QStringLiteral("Ravi Kumar")},
                           {"bill_date", date},
                           {"financial_year", QStringLiteral("2026-27")},
                           {"grand_total", total},
                           {"advance_paid", received},
                           {"received_amount", received},
                           {"balance_amount", total - received},
                           {"payment_mode", QStringLiteral("Cash")},
                           {"payment_status", received > 0 ? QStringLiteral("PARTIAL") : QStringLiteral("DUE")},
                           {"bill_status", QStringLiteral("ACTIVE")}}));
    }

    // A null `billId` makes money on account. The amount is not added to the bill's own columns
    // here.
    qint64 addReceipt(QVariant billId, double amount, const QString &notes = QString(),
                      const QString &date = QStringLiteral("2026-05-03T10:00:00"),
                      const QString &branch = QStringLiteral("Head Office"))
    {
        // COALESCE covers the empty table, where MAX gives null: the first receipt becomes
        // REC-00001.
        const qint64 next =
            db->scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) + 1 FROM customer_payments")).toLongLong();
        return insert(*db, QStringLiteral("customer_payments"),
                      map({{"receipt_number", QStringLiteral("REC-%1").arg(next, 5, 10, QLatin1Char('0'))},
                           {"customer_id", customerId},
                           {"bill_id", billId},
                           {"payment_date", date},
                           {"branch", branch},
                           {"financial_year", QStringLiteral("2026-27")},
                           {"amount", amount},
                           {"payment_mode", QStringLiteral("UPI")},
                           {"reference_number", QString()},
                           {"notes", notes}}));
    }

    void addSettlement(const QString &type, const QString &date, const QString &source, double amount)
    {
        PaymentSettlementStore::Settlement settlement;
        settlement.partyId = customerId;
        settlement.partyType = QStringLiteral("CUSTOMER");
        settlement.partyName = QStringLiteral("Ravi Kumar");
        settlement.amount = amount;
        settlement.branch = QStringLiteral("Head Office");
        settlement.settlementDate = date;
        settlement.settlementType = type;
        settlement.sourceNumber = source;
        settlement.sourceType = QStringLiteral("TEST");
        settlement.sourceId = 1;
        // Settlements go through the store inside a transaction, unlike the plain inserts above.
        db->transaction([&](Transaction &txn) { PaymentSettlementStore::recordPaymentSettlement(txn, settlement); });
    }

    Row paymentRow(qint64 id)
    {
        // No match gives an empty row, which is how a test sees that a receipt was deleted.
        return db->rawQuery(QStringLiteral("SELECT * FROM customer_payments WHERE id = ?"), {id}).value(0);
    }
    Row billRow(qint64 id) { return db->rawQuery(QStringLiteral("SELECT * FROM bills WHERE id = ?"), {id}).value(0); }
    // Ordered by id, so last() is the receipt stored most recently.
    Rows payments()
    {
        return db->rawQuery(QStringLiteral("SELECT * FROM customer_payments WHERE customer_id = ? ORDER BY id"),
                            {customerId});
    }

    // The ledger over the home page, its first load done.
    CustomerLedgerPage *openLedger(const Customer &whose)
    {
        ledger = new CustomerLedgerPage(*session, *db, stack, whose);
        // The spy's wait() counts only signals that arrive while it runs, so the load has to
        // finish from the event loop after push() has returned.
        QSignalSpy loaded(ledger, &CustomerLedgerPage::ledgerLoaded);
        stack->push(ledger);
        EXPECT_TRUE(loaded.wait(2000));
        return ledger;
    }
    CustomerLedgerPage *openLedger() { return openLedger(customer()); }

    // An empty `year` leaves the choice to the page. Each call points `payment` at the new page,
    // while `results` goes on counting across pages.
    CustomerPaymentPage *openPayment(const QString &branch = QStringLiteral("All Branches"),
                                     const QString &year = QString())
    {
        payment = new CustomerPaymentPage(*session, *db, stack, customer(), branch, year);
        stack->push(payment, [this](const std::optional<QVariant> &result) {
            ++results;
            lastResult = result;
        });
        EXPECT_TRUE(erp::test::eventually([this] { return !payment->isLoading(); }));
        return payment;
    }

    CustomerAdvanceVoucherPage *openVoucher(const QString &branch = QStringLiteral("All Branches"),
                                            const QString &year = QStringLiteral("2026-27"))
    {
        voucher = new CustomerAdvanceVoucherPage(*session, *db, stack, customer(), branch, year);
        stack->push(voucher, [this](const std::optional<QVariant> &result) {
            ++results;
            lastResult = result;
        });
        // Pending events are handled once here; there is no wait for a load as in openPayment().
        QApplication::processEvents();
        return voucher;
    }

    // A missing widget is recorded as a failure and null is still returned, so use this only for
    // widgets that must exist.
    template <typename T> T *child(QWidget *parent, const char *name)
    {
        T *found = parent->findChild<T *>(QString::fromUtf8(name));
        EXPECT_NE(found, nullptr) << "no " << name;
        return found;
    }
    QString textOf(QWidget *parent, const char *name) { return child<QLabel>(parent, name)->text(); }

    // Answers the next message box with its button of this text; `seen`
    // receives the box's text.
    void answerMessage(const QString &button, QString *seen = nullptr)
    {
        onDialog<QMessageBox>([button, seen](QMessageBox *box) {
            // A question keeps its heading as the text and the question below it.
            if (seen)
                *seen = box->informativeText().isEmpty() ? box->text() : box->informativeText();
            // Button texts may carry a shortcut mark, so "&DELETE" is matched as "DELETE".
            for (QAbstractButton *candidate : box->buttons()) {
                if (candidate->text().remove(QLatin1Char('&')) == button) {
                    candidate->click();
                    return;
                }
            }
            // Without a matching button the box is still closed, so it cannot hold up the test.
            box->reject();
        });
    }

    // This day lies in the financial year 2026-27, and its time of day turns up in the payment
    // dates that are saved.
    QDateTime clock{QDate(2026, 9, 30), QTime(14, 25, 36)};
    qint64 customerId = 0;
    CustomerLedgerPage *ledger = nullptr;
    CustomerPaymentPage *payment = nullptr;
    CustomerAdvanceVoucherPage *voucher = nullptr;
};

} // namespace erp::test
