// Times the customer money screens on the five-year data set for a customer
// with 2,000 bills and receipts (added to the copy when the set has none), as
// the window's thread sees them: the ledger's load, a year change, the payment
// page's load, a payment saved on it (with its receipt dialog shown and
// answered) and an advance voucher saved. Each action runs as one turn of the
// event loop, as a click does; its figure is the longest single step of the
// window's thread until the screen shows the answer, and beside it the time
// until the rows (or the figures) are shown. Then the receipt's write alone
// (its commit synced, or its sync left to a worker as the page does) and a
// transaction of one row. Exits with 2 when a step of the window's thread, or
// one statement read on it, took 50 ms or longer.
// Works on a copy.
//
// Usage: bench_customer_ledger [folder] [--runs N]   (run generate_dataset first)
#include "bench_data_copy.h"
#include "bench_ledger_data.h"
#include "bench_preamble.h"
#include "bench_ui_steps.h"
#include "bench_window_reads.h"

#include "database/accounts/payment_settlement_store.h"
#include "database/customers/customer_advance_store.h"
#include "database/customers/customer_ledger_store.h"
#include "database/customers/customer_payment_store.h"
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
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace erp;

namespace {

// When the ledger last showed an answer, on the clock of timeAction's
// action; negative until it does.
const QElapsedTimer *shownClock = nullptr;
double shownAt = -1;

void noteShown()
{
    if (shownClock)
        shownAt = double(shownClock->nsecsElapsed()) / 1e6;
}

// How long the last dialog's answer took: the OK and what it sets going
// in the same turn of the event loop.
double answerMs = 0;
// When the last dialog was answered, on the clock of timeAction's action.
double answeredAt = -1;
// The ledger's count of answers shown, watched while a save is timed, and
// its value once the last dialog's answer returned.
const int *watchedLoads = nullptr;
int loadsAtAnswer = -1;

// Accepts every modal dialog as soon as it shows, as a user pressing OK.
void acceptDialogs(QObject *owner)
{
    auto *timer = new QTimer(owner);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, owner, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            if (shownClock)
                answeredAt = double(shownClock->nsecsElapsed()) / 1e6;
            QElapsedTimer answer;
            answer.start();
            dialog->accept();
            answerMs = double(answer.nsecsElapsed()) / 1e6;
            if (watchedLoads)
                loadsAtAnswer = *watchedLoads;
        }
    });
    timer->start();
}

constexpr double kWindowStepLimitMs = 50.0;

struct ActionTimes {
    // The longest step of the window's thread from the action on.
    double longestStep = 0;
    // From the turn that handles the action until `shown` held.
    double untilShown = 0;
};

// Runs `action` as one turn of the event loop, as a click does, then the loop
// until `shown` holds; false in `ok` when it never did.
ActionTimes timeAction(StepTimedApplication &app, const std::function<void()> &action,
                       const std::function<bool()> &shown, bool &ok)
{
    app.takeSteps();
    // From the turn that handles the action, as from a click: what the loop
    // held before it is no part of its answer.
    QElapsedTimer clock;
    clock.start();
    shownClock = &clock;
    shownAt = -1;
    QTimer::singleShot(0, &app, [&clock, &action] {
        clock.restart();
        action();
    });
    if (!benchRunUntil(shown)) {
        std::printf("  the screen never showed its answer\n");
        ok = false;
    }
    ActionTimes times;
    // The ledger says when it showed its answer; the payment page is seen
    // to show it by the loop.
    times.untilShown = shownAt >= 0 ? shownAt : double(clock.nsecsElapsed()) / 1e6;
    shownClock = nullptr;
    times.longestStep = benchLongest(app.takeSteps());
    return times;
}

// Prints the figure and says whether all its runs kept within the limit.
bool reportStep(const char *name, const std::vector<double> &steps)
{
    benchReport(name, steps);
    const bool within = benchLongest(steps) < kWindowStepLimitMs;
    if (!within)
        std::printf("  over %.0f ms on the window's thread: %s\n", kWindowStepLimitMs, name);
    return within;
}

} // namespace

int main(int argc, char **argv)
{
    // Before the file is opened, so each of its connections is watched.
    auto windowReads = std::make_unique<WindowThreadReads>(kWindowStepLimitMs);
    windowReads->setLabel(QStringLiteral("preparation"));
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
    app.takeSteps();

    bool ok = true;
    int savesInPlace = 0;
    // A save's click runs the checks and the write; the receipt dialog comes
    // up once the disk has the receipt, and its OK runs until the ledger
    // shows the receipt and the page has closed.
    std::vector<double> clickStep, untilDialog, afterDialog;
    std::vector<double> ledgerLoad, ledgerShown, yearChange, yearShown, paymentLoad, paymentShown, paymentSave,
        paymentSaveLongest, saveShown, voucherSave, voucherShown;
    for (int run = 0; run < runs; ++run) {
        CustomerLedgerPage *ledger = nullptr;
        int loads = 0;
        windowReads->setLabel(QStringLiteral("ledger load"));
        ActionTimes times = timeAction(
            app,
            [&] {
                ledger = new CustomerLedgerPage(session, db, stack, customer);
                QObject::connect(ledger, &CustomerLedgerPage::ledgerLoaded, ledger, [&loads] {
                    ++loads;
                    noteShown();
                });
                stack->push(ledger);
            },
            [&] { return loads == 1; }, ok);
        ledgerLoad.push_back(times.longestStep);
        ledgerShown.push_back(times.untilShown);
        if (run == 0)
            std::printf("ledger rows of %s: %lld\n", qPrintable(ledger->selectedYear()),
                        static_cast<long long>(ledger->ledgerRows().size()));

        windowReads->setLabel(QStringLiteral("ledger year change"));
        times = timeAction(
            app, [&] { ledger->setYear(QStringLiteral("2025-26")); }, [&] { return loads == 2; }, ok);
        yearChange.push_back(times.longestStep);
        yearShown.push_back(times.untilShown);

        CustomerPaymentPage *payment = nullptr;
        windowReads->setLabel(QStringLiteral("payment page load"));
        times = timeAction(
            app,
            [&] {
                // Opened from the ledger, as its button does: the ledger
                // hears of the payment saved on it.
                ledger->openPayment();
                payment = qobject_cast<CustomerPaymentPage *>(stack->top());
            },
            [&] { return payment && !payment->isLoading(); }, ok);
        paymentLoad.push_back(times.longestStep);
        paymentShown.push_back(times.untilShown);

        // The history is built in short steps after the figures show; a
        // user types the amount after it, so its last steps are not the save's.
        // Its last rows are shown and laid out by events posted after
        // them: the wait ends once the card is as tall as its rows.
        benchRunUntil([&] {
            const QList<QWidget *> rows = payment->findChildren<QWidget *>(QStringLiteral("payment-history-row"));
            const auto *history = payment->findChild<QWidget *>(QStringLiteral("payment-history"));
            return rows.size() == payment->payments().size() &&
                   std::all_of(rows.cbegin(), rows.cend(), [](const QWidget *row) { return row->isVisible(); }) &&
                   history->height() >= history->sizeHint().height();
        });
        payment->findChild<QLineEdit *>(QStringLiteral("payment-amount"))->setText(QStringLiteral("10"));
        app.takeSteps();
        double saveStep = 0;
        answerMs = -1;
        watchedLoads = &loads;
        loadsAtAnswer = -1;
        windowReads->setLabel(QStringLiteral("payment save"));
        // The click's step ends with the receipt dialog up; it is accepted
        // in a later step, whose answer shows the new figures on the ledger
        // and closes the page.
        times = timeAction(
            app,
            [&] {
                QElapsedTimer saveClock;
                saveClock.start();
                payment->savePayment();
                saveStep = double(saveClock.nsecsElapsed()) / 1e6;
            },
            [&] { return loads == 3 && answerMs >= 0 && stack->top() == ledger; }, ok);
        watchedLoads = nullptr;
        // Shown by the answer's own step, else read again after.
        if (loadsAtAnswer == 3)
            ++savesInPlace;
        clickStep.push_back(saveStep);
        untilDialog.push_back(answeredAt);
        afterDialog.push_back(answerMs);
        paymentSave.push_back(std::max(saveStep, answerMs));
        paymentSaveLongest.push_back(times.longestStep);
        saveShown.push_back(times.untilShown);

        CustomerAdvanceVoucherPage *voucher = nullptr;
        windowReads->setLabel(QStringLiteral("advance voucher"));
        voucher = new CustomerAdvanceVoucherPage(session, db, stack, customer);
        stack->push(voucher);
        QApplication::processEvents();
        voucher->findChild<QLineEdit *>(QStringLiteral("advance-amount"))->setText(QStringLiteral("500"));
        times = timeAction(
            app, [&] { voucher->save(); }, [&] { return loads == 4; }, ok);
        voucherSave.push_back(times.longestStep);
        voucherShown.push_back(times.untilShown);
        windowReads->setLabel(QStringLiteral("between runs"));
        stack->pop();
        QApplication::processEvents();
        app.takeSteps();
    }
    bool within = ok;
    within &= reportStep("ledger load (longest UI step)", ledgerLoad);
    benchReport("ledger load until its rows show", ledgerShown);
    within &= reportStep("ledger year change (longest UI step)", yearChange);
    benchReport("ledger year change until its rows show", yearShown);
    within &= reportStep("payment page load (longest UI step)", paymentLoad);
    benchReport("payment page load until its figures show", paymentShown);
    // The longer of the save's own two steps: the click and the OK.
    within &= reportStep("payment save incl. receipt dialog", paymentSave);
    within &= reportStep("payment save: the click (checks and write)", clickStep);
    benchReport("payment save: until the receipt dialog is up", untilDialog);
    within &= reportStep("payment save: from its OK to the ledger shown", afterDialog);
    within &= reportStep("payment save (longest UI step to ledger)", paymentSaveLongest);
    benchReport("payment save until the ledger shows it", saveShown);
    std::printf("payments the ledger showed without reading the account again: %d of %d\n", savesInPlace, runs);
    within &= reportStep("advance voucher save (longest UI step)", voucherSave);
    benchReport("advance voucher save until the ledger shows", voucherShown);

    // The save's write alone through the store, committed with the disk's
    // sync and, as the page does, with the sync left to a worker; and a
    // transaction that changes one row. After the screens, so their figures
    // are as before.
    std::vector<double> receiptWrite, receiptWriteLater, logSync, oneRowCommit;
    // Ten rupees on account, in cash, on the set's last day.
    const CustomerPaymentStore::Payment receipt{std::nullopt,
                                                QStringLiteral("Head Office"),
                                                customerId,
                                                QStringLiteral("2026-27"),
                                                QStringLiteral("2026-12-16T12:00:00"),
                                                10.0,
                                                QStringLiteral("Cash"),
                                                QString(),
                                                QString(),
                                                QString(),
                                                false};
    for (int run = 0; run < runs; ++run) {
        receiptWrite.push_back(benchMillis([&] { CustomerPaymentStore(db).insertCustomerPayment(receipt); }));
        receiptWriteLater.push_back(
            benchMillis([&] { CustomerPaymentStore(db).insertCustomerPaymentSyncedLater(receipt); }));
        logSync.push_back(benchMillis([&] { db.logSync()(); }));
        oneRowCommit.push_back(benchMillis([&] {
            db.transaction([&](Transaction &txn) {
                txn.execute(QStringLiteral("UPDATE customers SET city = city WHERE id = ?"), {customerId});
            });
        }));
    }
    benchReport("write: a receipt stored, synced in its commit", receiptWrite);
    benchReport("write: a receipt stored, its sync left to a worker", receiptWriteLater);
    benchReport("write: that sync (the page's worker)", logSync);
    benchReport("write: one row changed (one transaction)", oneRowCommit);

    // Statements of the screens' steps that ran on the window's thread for
    // the limit or longer (the measured reads above are the bench's own).
    int slowReads = 0;
    for (const WindowThreadReads::Slow &slow : windowReads->slow()) {
        if (slow.label == QLatin1String("preparation"))
            continue;
        ++slowReads;
        std::printf("  window-thread read %7.1f ms in %s: %s\n", slow.ms, qPrintable(slow.label),
                    slow.sql.simplified().left(160).constData());
    }
    if (!within || slowReads > 0) {
        std::printf("FAILED: a step on the window's thread took %.0f ms or longer\n", kWindowStepLimitMs);
        return 2;
    }
    return 0;
}
