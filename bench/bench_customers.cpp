// Times the Customers workspace on the five-year data set as the UI thread
// sees it: the first page of cards with the period figures and counts, a
// search keystroke, a period change, the next page of cards and opening the
// complete history of the customer with the most documents; then the ledger
// statement PDF of that customer's latest financial year. Each screen figure
// is the longest single step of the UI thread. Works on a copy.
//
// Usage: bench_customers [folder] [--runs N]   (run generate_dataset first)
#include "bench_data_copy.h"
#include "bench_preamble.h"
#include "bench_ui_steps.h"

#include "database/customers/customer_store.h"
#include "database/database_helper.h"
#include "models/customers/customer.h"
#include "pages/customer/customer_complete_history_page.h"
#include "pages/customer/customer_ledger_outputs.h"
#include "pages/customer/customer_ledger_page.h"
#include "pages/customer/customer_page.h"
#include "services/printing/customer_ledger_pdf.h"
#include "services/session/memory_secure_store.h"
#include "services/session/session_context.h"
#include "widgets/page_stack.h"
#include "widgets/paged_table_model.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace erp;

int main(int argc, char **argv)
{
    BenchPreamble<StepTimedApplication> bench(argc, argv, 5, QStringLiteral("bench-customers"));
    if (!bench.ready())
        return 1;
    const int runs = bench.runs;
    auto &app = bench.app;
    DatabaseHelper &helper = DatabaseHelper::instance();
    Database &db = helper.database();
    SessionContext session(std::make_shared<MemorySecureStore>(),
                           [] { return QDateTime(QDate(2026, 12, 16), QTime(12, 0)); });
    if (!signInBenchAdmin(helper, session))
        return 1;
    const qint64 busiest =
        db.scalar(QStringLiteral("SELECT customer_id FROM bills WHERE customer_id IS NOT NULL GROUP BY customer_id "
                                 "ORDER BY COUNT(*) DESC LIMIT 1"))
            .toLongLong();
    const Customer customer = *CustomerStore(db).getCustomer(busiest);
    std::printf("customers %lld; busiest %lld: %lld bills, %lld receipts\n",
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM customers")).toLongLong(), busiest,
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM bills WHERE customer_id = ?"), {busiest}).toLongLong(),
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM customer_payments WHERE customer_id = ?"), {busiest})
                    .toLongLong());

    QWidget window;
    window.resize(1280, 720);
    auto *stack = new PageStack(&window);
    stack->resize(1280, 720);
    stack->push(new QWidget);
    window.show();
    QApplication::processEvents();

    // A page is opened by a click: its making and first showing are one step
    // of the UI thread, as they are in the program.
    auto openAsClicked = [&](const std::function<QWidget *()> &make) {
        QWidget *opened = nullptr;
        QTimer::singleShot(0, &window, [&] {
            opened = make();
            stack->push(opened);
        });
        benchRunUntil([&] { return opened != nullptr; });
        return opened;
    };

    std::vector<double> firstPage, keystroke, periodChange, nextPage, history, ledgerPdf;
    for (int run = 0; run < runs; ++run) {
        app.takeSteps();
        auto *page = static_cast<CustomerPage *>(
            openAsClicked([&]() -> QWidget * { return new CustomerPage(session, db, stack); }));
        benchRunUntil([&] { return !page->isLoading(); });
        QApplication::processEvents();
        firstPage.push_back(benchLongest(app.takeSteps()));
        if (run == 0)
            std::printf("shown %d, first page %d cards\n", page->shownCount(), page->model()->rowCount());

        auto *search = page->findChild<QLineEdit *>(QStringLiteral("customer-search"));
        search->setFocus();
        app.takeSteps();
        QTest::keyClick(search, Qt::Key_R);
        QApplication::processEvents();
        keystroke.push_back(benchLongest(app.takeSteps()));
        search->clear();
        QApplication::processEvents();

        app.takeSteps();
        QTest::mouseClick(
            page->findChild<QPushButton *>(run % 2 ? QStringLiteral("period-Month") : QStringLiteral("period-Year")),
            Qt::LeftButton);
        // The figures are read off the window's thread; every step until
        // they are shown counts.
        benchRunUntil([&] { return !page->isLoading(); });
        QApplication::processEvents();
        periodChange.push_back(benchLongest(app.takeSteps()));

        // The view asks for the next page from a scroll event; here a timer's.
        app.takeSteps();
        const int shown = page->model()->rowCount();
        QTimer::singleShot(0, page, [page] { page->model()->fetchMore({}); });
        benchRunUntil([&] { return page->model()->rowCount() > shown; });
        QApplication::processEvents();
        nextPage.push_back(benchLongest(app.takeSteps()));

        app.takeSteps();
        auto *historyPage = static_cast<CustomerCompleteHistoryPage *>(openAsClicked(
            [&]() -> QWidget * { return new CustomerCompleteHistoryPage(session, db, stack, customer); }));
        // Sales and payments are read off the window's thread; every step
        // until they are shown counts.
        benchRunUntil([&] { return !historyPage->isLoading(); });
        QApplication::processEvents();
        history.push_back(benchLongest(app.takeSteps()));
        if (run == 0)
            std::printf("history: %lld sales, %lld receipts, %lld job cards\n",
                        static_cast<long long>(historyPage->history().sales.size()),
                        static_cast<long long>(historyPage->history().payments.size()),
                        static_cast<long long>(historyPage->history().jobCards.size()));
        stack->pop();

        auto *ledger = new CustomerLedgerPage(session, db, stack, customer);
        stack->push(ledger);
        benchRunUntil([&] { return !ledger->isLoading(); });
        ledgerPdf.push_back(benchMillis([&] { CustomerLedgerPdf::build(ledger->outputs().statement()); }));
        if (run == 0)
            std::printf("ledger rows of %s: %lld\n", qPrintable(ledger->selectedYear()),
                        static_cast<long long>(ledger->ledgerRows().size()));
        stack->pop();
        stack->pop();
        QApplication::processEvents();
    }
    benchReport("first page with figures and counts (longest UI step)", firstPage);
    benchReport("search keystroke (longest UI step)", keystroke);
    benchReport("period change (longest UI step)", periodChange);
    benchReport("next page of cards (longest UI step)", nextPage);
    benchReport("complete history of the busiest customer (longest UI step)", history);
    benchReport("ledger PDF of the busiest customer's year", ledgerPdf);
    return 0;
}
