/*
 * Keeps one customer's ledger on screen by splitting each load in two: readLedger gathers and sums
 * everything into one LedgerRead, and showLoad later moves it into the page's fields and redraws.
 * A load number from m_live decides whether an answer still counts, and the promise in m_loadDone
 * tells callers when their load has ended. Branch and year changes start a new load, while the due
 * filter and search only redraw rows from data already held. A receipt saved on the payment page
 * is added to the held account where possible, with a full load as the fallback.
 */
#include "pages/customer/customer_ledger_page.h"

#include "database/accounts/payment_settlement_store.h"
#include "database/customers/customer_ledger_store.h"
#include "database/customers/customer_store.h"
#include "models/customers/customer_due_rules.h"
#include "pages/customer/customer_advance_voucher_page.h"
#include "pages/customer/customer_ledger_details_dialog.h"
#include "pages/customer/customer_ledger_outputs.h"
#include "pages/customer/customer_ledger_row_model.h"
#include "pages/customer/customer_payment_page.h"
#include "services/session/session_context.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "widgets/background_read.h"
#include "widgets/live_data_refresh_state.h"
#include "widgets/load_state.h"
#include "widgets/page_stack.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"

#include <QPointer>
#include <QPromise>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>
#include <utility>

namespace erp {

CustomerLedgerPage::CustomerLedgerPage(SessionContext &session, Database &database, PageStack *stack, Customer customer,
                                       const QString &branch, OfflineSyncController *sync, QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_stack(stack), m_customer(std::move(customer))
{
    setObjectName(QStringLiteral("customer-ledger-page"));
    m_selectedBranch = m_session.normalizeBranch(branch, true);
    const QDate today = m_session.now().date();
    m_selectedYear = CustomerLedger::financialYearOf(today);
    m_financialYears = CustomerLedger::financialYears(today);
    m_dueFilter = CustomerDueRules::kAllTransactions;
    // An account without bills or payments, so account() already matches the chosen branch and
    // year before the first load answers.
    m_account = CustomerAccountSummary::calculate({}, m_customer, {}, m_selectedBranch, m_selectedYear);
    // The model holds no rows of its own here: it asks for slices of m_visible by offset and
    // limit.
    m_model = new CustomerLedgerRowModel([this](int offset, int limit) { return m_visible.mid(offset, limit); }, this);
    m_outputs = std::make_unique<CustomerLedgerOutputs>(*this, session);
    m_read = new BackgroundRead(m_database, this);
    buildUi();
    // Sync notices come from the given controller, else the session's.
    m_live =
        new LiveDataRefreshState(this, sync ? sync : session.syncController(), [this] { return reloadLiveData(); });
    // 0 stands for a customer without an id, and the listener then ignores every change.
    const qint64 customerId = m_customer.id.value_or(0);
    m_ledgerListener = m_session.customerLedgerSync().listen([this, customerId](const CustomerLedgerChange &change) {
        if (customerId > 0 && change.customerId == customerId && isVisible())
            queueLedgerReload();
    });
    // Set before loadLedger, which then finds the page loading and does not render a second time.
    setLoading(true);
    render();
    loadLedger();
}

// The listener captured this page, so it must be removed before the page goes. finishLoad ends the
// future of a load still running, so that nobody waits on it forever.
CustomerLedgerPage::~CustomerLedgerPage()
{
    m_session.customerLedgerSync().unlisten(m_ledgerListener);
    finishLoad();
}

void CustomerLedgerPage::becameCurrent()
{
    // Back from our own payment or voucher page: its result decides.
    if (m_childOpen)
        return;
    m_live->routeBecameCurrent();
}

namespace {

// What one ledger load reads and works out, all of it on the read pool.
struct LedgerRead {
    CustomerAccountSummary account;
    CustomerLedger ledger;
    Rows audit;
    QStringList years;
};

// Works only on the connection and values it is given, never on the page. The id must be set, as
// it is dereferenced at once; loadLedger handles a customer without one separately.
LedgerRead readLedger(Database &connection, const Customer &customer, const QString &branch, const QString &year,
                      const QDateTime &now)
{
    const qint64 id = *customer.id;
    CustomerStore store(connection);
    const Rows bills = store.getCustomerBills(id);
    const Rows payments = store.getCustomerPayments(id);
    LedgerRead read;
    read.audit = PaymentSettlementStore(connection).getPaymentSettlementAudit(id, CustomerLedgerPage::kCustomerParty);
    read.account = CustomerAccountSummary::calculate(bills, customer, payments, branch, year);
    // Must come before build, which takes its figures from this account.
    read.account.setCarriedForward(CustomerLedgerStore(connection).getCarriedForward(id, branch, year));
    read.ledger = CustomerLedger::build(read.account, year, now);
    // Taken from the bills and payments as read by customer id, so the years do not depend on the
    // chosen branch or year.
    read.years = CustomerLedger::yearsOf(bills, payments);
    return read;
}

} // namespace

QFuture<void> CustomerLedgerPage::loadLedger()
{
    // Each load takes its number first; the callbacks below compare it to drop answers that a
    // later load has overtaken.
    const int load = m_live->beginLiveLoad();
    const bool live = m_live->isRefreshing();
    // A live refresh leaves the present figures on screen and asks for no further sync. Any other
    // load requests a sync and shows the loading state.
    if (!live) {
        m_live->requestBackgroundSync();
        if (!isLoading()) {
            setLoading(true);
            render();
        }
    }
    // An earlier load still reading is dropped: its future ends now.
    finishLoad();
    m_loadDone = std::make_shared<QPromise<void>>();
    m_loadDone->start();
    // Taken now because finishLoad resets m_loadDone, while the caller still needs the future.
    QFuture<void> done = m_loadDone->future();
    if (!m_customer.id) {
        // Deferred to the event loop so that the failure comes after this call has returned, as
        // with a real read. Even the load started in the constructor can then be followed through
        // ledgerLoaded.
        QTimer::singleShot(0, this, [this, load] {
            if (!m_live->isLatestLiveLoad(load))
                return;
            setLoading(false);
            render();
            showError(QStringLiteral("Error loading ledger: Customer ID is missing."));
            finishLoad();
            Q_EMIT ledgerLoaded();
        });
        return done;
    }
    // Years of bills and receipts are read and summed on the pool; a newer
    // choice cancels this read, and only the newest answer is shown.
    m_read->start([customer = m_customer, branch = m_selectedBranch, year = m_selectedYear, now = m_session.now()](
                      Database &connection) { return std::any(readLedger(connection, customer, branch, year, now)); },
                  [this, load](const std::any &result, const QString &error) {
                      if (!m_live->isLatestLiveLoad(load))
                          return;
                      if (error.isEmpty())
                          showLoad(std::any_cast<LedgerRead>(result));
                      else
                          showLoadFailure(error);
                  });
    return done;
}

// Takes its argument by value because the larger parts are moved out of it. The years are copied,
// as they are needed twice.
void CustomerLedgerPage::showLoad(std::any read)
{
    LedgerRead &answer = std::any_cast<LedgerRead &>(read);
    m_settlementHistory = std::move(answer.audit);
    m_account = std::move(answer.account);
    m_ledger = std::move(answer.ledger);
    m_customerYears = answer.years;
    QStringList years = m_financialYears;
    years.append(answer.years);
    // The years offered so far go in again together with those just read, so the choices are
    // rebuilt from both.
    m_financialYears = CustomerLedger::financialYears(m_session.now().date(), years);
    setLoading(false);
    render();
    // Ended before the signal: a slot that starts another load puts a new promise in m_loadDone,
    // and finishing afterwards would end that one instead.
    finishLoad();
    Q_EMIT ledgerLoaded();
}

void CustomerLedgerPage::showLoadFailure(const QString &error)
{
    setLoading(false);
    render();
    // Comes after the loading state is cleared. The figures of the last successful load are kept,
    // since nothing here replaces them.
    showError(QStringLiteral("Error loading ledger: ") + error);
    finishLoad();
    Q_EMIT ledgerLoaded();
}

bool CustomerLedgerPage::showSavedReceipt(const CustomerPaymentStore::SavedReceipt &saved)
{
    // A read still running began before the receipt: its answer would hide
    // it, so only a fresh read shows it.
    if (isLoading() || m_read->isRunning() || !saved.payment || !m_customer.id ||
        RowValue::integer(*saved.payment, QStringLiteral("customer_id")) != *m_customer.id)
        return false;
    // Tried out on a copy, so every return of false below leaves the page's account, ledger and
    // years unchanged.
    CustomerAccountSummary account = m_account;
    if (!account.addReceipt(*saved.payment, saved.bill))
        return false;
    // Over every branch, with nothing dated after the year, the year closes
    // on the customer's whole balance: the kept one, written with the
    // receipt, must say the same, else the file is read afresh.
    const QString receiptYear = CustomerAccountSummary::financialYear(
        saved.payment->value(QStringLiteral("financial_year")), saved.payment->value(QStringLiteral("payment_date")));
    // Years are compared as text, which relies on their labels sorting in time order.
    const bool wholeAccount = AllBranches::is(m_selectedBranch) && receiptYear <= m_selectedYear &&
                              std::none_of(m_customerYears.cbegin(), m_customerYears.cend(),
                                           [this](const QString &year) { return year > m_selectedYear; });
    // One paisa of rounding is tolerated: 10000 against a kept 10001 passes, 10002 does not.
    // Without a kept balance, or for a single branch, this check is skipped.
    if (wholeAccount && saved.kept &&
        std::llabs(Money::toPaise(account.closingBalance()) - saved.kept->balancePaise) > 1)
        return false;
    // Remembered so that the whole-account test for the next receipt takes this one's year into
    // account.
    if (!receiptYear.isEmpty() && !m_customerYears.contains(receiptYear))
        m_customerYears.append(receiptYear);
    m_account = std::move(account);
    m_ledger = CustomerLedger::build(m_account, m_selectedYear, m_session.now());
    // The choices and the settlement history are as they were.
    renderFigures();
    renderRows();
    m_fab->raise();
    // The receipt goes to the company server as a load would send it.
    m_live->requestBackgroundSync();
    Q_EMIT ledgerLoaded();
    return true;
}

// May be called with no load in progress; it then does nothing. Resetting the pointer ensures each
// promise is finished once.
void CustomerLedgerPage::finishLoad()
{
    if (m_loadDone)
        m_loadDone->finish();
    m_loadDone.reset();
}

// The comparison is in paise, so a floating-point remainder far below one paisa still counts as
// nothing brought forward.
double CustomerLedgerPage::yearOpening() const
{
    // The customer's first year shows the master figure as it was entered.
    if (Money::toPaise(m_ledger.carriedForward()) == 0)
        return m_customer.openingBalance;
    return m_ledger.openingBalance();
}

// Several changes reported in one turn of the event loop lead to a single load. The flag is
// cleared before loading, so a change that arrives later queues another, and visibility is checked
// again because the page may have been hidden since.
void CustomerLedgerPage::queueLedgerReload()
{
    if (m_reloadQueued)
        return;
    m_reloadQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_reloadQueued = false;
        if (isVisible())
            loadLedger();
    });
}

void CustomerLedgerPage::setBranch(const QString &branch)
{
    if (branch.isEmpty() || branch == m_selectedBranch)
        return;
    // Stored before loadLedger, which copies the branch and year into the read it starts.
    m_selectedBranch = branch;
    render();
    loadLedger();
}

void CustomerLedgerPage::setYear(const QString &year)
{
    if (year.isEmpty() || year == m_selectedYear)
        return;
    m_selectedYear = year;
    render();
    loadLedger();
}

// Needs no read: the ledger already holds the rows, and the totals stay those of the whole branch
// and year. Unlike setBranch, it accepts an empty value.
void CustomerLedgerPage::setDueFilter(const QString &filter)
{
    if (filter == m_dueFilter)
        return;
    m_dueFilter = filter;
    renderRows();
}

void CustomerLedgerPage::setSearch(const QString &text)
{
    if (text == m_searchQuery)
        return;
    m_searchQuery = text;
    renderRows();
}

void CustomerLedgerPage::openPayment()
{
    if (!m_stack || isLoading())
        return;
    // The close callback may run after this page is gone, so it holds a guarded pointer rather
    // than this.
    QPointer<CustomerLedgerPage> self(this);
    try {
        auto *page =
            new CustomerPaymentPage(m_session, m_database, m_stack, m_customer, m_selectedBranch, m_selectedYear);
        // Set before the push, so that becameCurrent leaves the decision about reloading to the
        // close callback.
        m_childOpen = true;
        m_receiptShown = false;
        connect(page, &CustomerPaymentPage::paymentSaved, this,
                [this](const CustomerPaymentStore::SavedReceipt &saved) { m_receiptShown = showSavedReceipt(saved); });
        // Whatever the payment page answers, its changes may show here; a
        // saved receipt shown already needs no read.
        m_stack->push(page, [self](const std::optional<QVariant> &) {
            if (!self)
                return;
            self->m_childOpen = false;
            // Reads the flag and clears it in one step, so it cannot suppress the reload after a
            // later payment page.
            const bool shown = std::exchange(self->m_receiptShown, false);
            if (self->isVisible() && !shown)
                self->loadLedger();
        });
    } catch (const std::exception &error) {
        // If creating or pushing the page throws, no close callback can be relied on to clear the
        // flag, and becameCurrent would go on skipping its refresh.
        m_childOpen = false;
        showError(ScreenFailure::text(error));
    }
}

void CustomerLedgerPage::openAdvanceVoucher()
{
    if (!m_stack || isLoading())
        return;
    QPointer<CustomerLedgerPage> self(this);
    try {
        auto *page = new CustomerAdvanceVoucherPage(m_session, m_database, m_stack, m_customer, m_selectedBranch,
                                                    m_selectedYear);
        m_childOpen = true;
        m_stack->push(page, [self](const std::optional<QVariant> &result) {
            if (!self)
                return;
            self->m_childOpen = false;
            // Only a result of true reloads. Closing without a result, or with false, keeps the
            // ledger as it is, whereas the payment page reloads unless its receipt is already
            // shown.
            if (result && result->toBool() && self->isVisible())
                self->loadLedger();
        });
    } catch (const std::exception &error) {
        m_childOpen = false;
        showError(ScreenFailure::text(error));
    }
}

void CustomerLedgerPage::showTransactionDetails(const QVariantMap &row)
{
    CustomerLedgerDetailsDialog dialog(row, this);
    // Blocks until the sheet is closed but keeps processing events, so a load may finish behind
    // it.
    dialog.exec();
}

void CustomerLedgerPage::showError(const QString &text)
{
    // A message for a hidden page is dropped, not kept for later.
    if (isVisible())
        SnackBar::showError(this, text);
}

} // namespace erp

#include "moc_customer_ledger_page.cpp"
