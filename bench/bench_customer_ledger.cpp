// Times the customer money screens on the five-year data set for a customer
// with 2,000 bills and receipts (added to the copy when the set has none), as
// the UI thread sees them: the ledger's load, a year change, the payment
// page's load, a payment saved on it (with its receipt dialog shown and
// closed) and an advance voucher saved. Each figure is the longest single
// step of the UI thread, or for the saves the whole call. Works on a copy.
//
// Usage: bench_customer_ledger [folder] [--runs N]   (run generate_dataset first)
#include "bench_data_copy.h"
#include "bench_ledger_data.h"
#include "bench_preamble.h"
#include "bench_ui_steps.h"

#include "database/accounts/payment_settlement_store.h"
#include "database/customers/customer_advance_store.h"
#include "database/customers/customer_ledger_store.h"
#include "database/customers/customer_store.h"
#include "database/database_helper.h"
#include "models/customers/customer.h"
#include "models/customers/customer_ledger.h"
#include "pages/customer/customer_advance_voucher_page.h"
#include "pages/customer/customer_ledger_page.h"
#include "pages/customer/customer_payment_page.h"
#include "services/session/memory_secure_store.h"
#include "services/session/session_context.h"
#include "widgets/page_stack.h"

#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>
#include <memory>
#include <vector>

using namespace erp;

namespace {

// Accepts every modal dialog as soon as it shows, as a user pressing OK.
void acceptDialogs(QObject *owner)
{
    auto *timer = new QTimer(owner);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, owner, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->accept();
    });
    timer->start();
}

} // namespace

int main(int argc, char **argv)
{
    BenchPreamble<StepTimedApplication> bench(argc, argv, 5, QStringLiteral("bench-ledger"));
    if (!bench.ready())
        return 1;
    const int runs = bench.runs;
    auto &app = bench.app;
    DatabaseHelper &helper = DatabaseHelper::instance();
    Database &db = helper.database();
    const qint64 customerId = bench::addLedgerCustomerData(db);
    // The data set's last day: its newest year is the ledger's first.
    SessionContext session(std::make_shared<MemorySecureStore>(),
                           [] { return QDateTime(QDate(2026, 12, 16), QTime(12, 0)); });
    if (!signInBenchAdmin(helper, session))
        return 1;
    const Customer customer = *CustomerStore(db).getCustomer(customerId);
    std::printf(
        "customer %lld: %lld bills, %lld receipts\n", customerId,
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM bills WHERE customer_id = ?"), {customerId}).toLongLong(),
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM customer_payments WHERE customer_id = ?"), {customerId})
            .toLongLong());

    // The database's and the rules' shares of a ledger load.
    std::vector<double> billsRead, paymentsRead, auditRead, advanceRead, carriedRead, build;
    for (int run = 0; run < runs; ++run) {
        Rows bills, receipts;
        billsRead.push_back(benchMillis([&] { bills = CustomerStore(db).getCustomerBills(customerId); }));
        paymentsRead.push_back(benchMillis([&] { receipts = CustomerStore(db).getCustomerPayments(customerId); }));
        auditRead.push_back(benchMillis(
            [&] { PaymentSettlementStore(db).getPaymentSettlementAudit(customerId, QStringLiteral("CUSTOMER")); }));
        advanceRead.push_back(benchMillis([&] { CustomerAdvanceStore(db).getCustomerAdvanceBalance(customerId); }));
        carriedRead.push_back(benchMillis([&] {
            CustomerLedgerStore(db).getCarriedForward(customerId, QStringLiteral("All Branches"),
                                                      QStringLiteral("2026-27"));
        }));
        build.push_back(benchMillis([&] {
            const CustomerAccountSummary account = CustomerAccountSummary::calculate(
                bills, customer, receipts, QStringLiteral("All Branches"), QStringLiteral("2026-27"));
            CustomerLedger::build(account, QStringLiteral("2026-27"), session.now());
        }));
    }
    benchReport("read: the customer's bills", billsRead);
    benchReport("read: the customer's receipts", paymentsRead);
    benchReport("read: the settlement audit", auditRead);
    benchReport("read: the advance balance", advanceRead);
    benchReport("read: the balance earlier years carried", carriedRead);
    benchReport("summary and ledger rows of a year", build);

    QWidget window;
    window.resize(1280, 720);
    auto *stack = new PageStack(&window);
    stack->resize(1280, 720);
    stack->push(new QWidget);
    window.show();
    QApplication::processEvents();
    acceptDialogs(&window);

    std::vector<double> ledgerLoad, yearChange, paymentLoad, paymentSave, voucherSave;
    for (int run = 0; run < runs; ++run) {
        auto *ledger = new CustomerLedgerPage(session, db, stack, customer);
        int loads = 0;
        QObject::connect(ledger, &CustomerLedgerPage::ledgerLoaded, ledger, [&loads] { ++loads; });
        app.takeSteps();
        stack->push(ledger);
        benchRunUntil([&] { return loads == 1; });
        ledgerLoad.push_back(benchLongest(app.takeSteps()));
        if (run == 0)
            std::printf("ledger rows of %s: %lld\n", qPrintable(ledger->selectedYear()),
                        static_cast<long long>(ledger->ledgerRows().size()));

        ledger->setYear(QStringLiteral("2025-26"));
        benchRunUntil([&] { return loads == 2; });
        yearChange.push_back(benchLongest(app.takeSteps()));

        auto *payment =
            new CustomerPaymentPage(session, db, stack, customer, ledger->selectedBranch(), ledger->selectedYear());
        stack->push(payment);
        benchRunUntil([&] { return !payment->isLoading(); });
        paymentLoad.push_back(benchLongest(app.takeSteps()));
        payment->findChild<QLineEdit *>(QStringLiteral("payment-amount"))->setText(QStringLiteral("10"));
        paymentSave.push_back(benchMillis([&] { payment->savePayment(); }));
        // The ledger reloads after the payment page closes.
        benchRunUntil([&] { return loads == 3; });
        app.takeSteps();

        auto *voucher = new CustomerAdvanceVoucherPage(session, db, stack, customer);
        stack->push(voucher);
        QApplication::processEvents();
        voucher->findChild<QLineEdit *>(QStringLiteral("advance-amount"))->setText(QStringLiteral("500"));
        voucherSave.push_back(benchMillis([&] { voucher->save(); }));
        benchRunUntil([&] { return loads == 4; });
        stack->pop();
        QApplication::processEvents();
        app.takeSteps();
    }
    benchReport("ledger load (longest UI step)", ledgerLoad);
    benchReport("ledger year change (longest UI step)", yearChange);
    benchReport("payment page load (longest UI step)", paymentLoad);
    benchReport("payment save incl. receipt dialog", paymentSave);
    benchReport("advance voucher save incl. dialog", voucherSave);
    return 0;
}
