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
#include "widgets/live_data_refresh_state.h"
#include "widgets/load_state.h"
#include "widgets/page_stack.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"

#include <QPointer>
#include <QPromise>
#include <QTimer>

#include <exception>
#include <memory>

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
    m_account = CustomerAccountSummary::calculate({}, m_customer, {}, m_selectedBranch, m_selectedYear);
    m_model = new CustomerLedgerRowModel([this](int offset, int limit) { return m_visible.mid(offset, limit); }, this);
    m_outputs = std::make_unique<CustomerLedgerOutputs>(*this, session);
    buildUi();
    // Sync notices come from the given controller, else the session's.
    m_live =
        new LiveDataRefreshState(this, sync ? sync : session.syncController(), [this] { return reloadLiveData(); });
    const qint64 customerId = m_customer.id.value_or(0);
    m_ledgerListener = m_session.customerLedgerSync().listen([this, customerId](const CustomerLedgerChange &change) {
        if (customerId > 0 && change.customerId == customerId && isVisible())
            queueLedgerReload();
    });
    setLoading(true);
    render();
    loadLedger();
}

CustomerLedgerPage::~CustomerLedgerPage()
{
    m_session.customerLedgerSync().unlisten(m_ledgerListener);
}

void CustomerLedgerPage::becameCurrent()
{
    // Back from our own payment or voucher page: its result decides.
    if (m_childOpen)
        return;
    m_live->routeBecameCurrent();
}

QFuture<void> CustomerLedgerPage::loadLedger()
{
    const int load = m_live->beginLiveLoad();
    const bool live = m_live->isRefreshing();
    if (!live) {
        m_live->requestBackgroundSync();
        if (!isLoading()) {
            setLoading(true);
            render();
        }
    }
    // The reads run on the next turn of the event loop, so that a later
    // choice made meanwhile replaces this load before it reads anything.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    QTimer::singleShot(0, this, [this, load, promise] {
        runLoad(load);
        promise->finish();
    });
    return done;
}

void CustomerLedgerPage::runLoad(int load)
{
    if (!m_live->isLatestLiveLoad(load))
        return;
    const QString branch = m_selectedBranch;
    const QString year = m_selectedYear;
    try {
        if (!m_customer.id) {
            setLoading(false);
            render();
            showError(QStringLiteral("Error loading ledger: Customer ID is missing."));
            Q_EMIT ledgerLoaded();
            return;
        }
        const qint64 id = *m_customer.id;
        CustomerStore store(m_database);
        const Rows bills = store.getCustomerBills(id);
        const Rows payments = store.getCustomerPayments(id);
        Rows audit = PaymentSettlementStore(m_database).getPaymentSettlementAudit(id, kCustomerParty);
        CustomerAccountSummary account = CustomerAccountSummary::calculate(bills, m_customer, payments, branch, year);
        account.setCarriedForward(CustomerLedgerStore(m_database).getCarriedForward(id, branch, year));
        CustomerLedger ledger = CustomerLedger::build(account, year, m_session.now());
        if (!m_live->isLatestLiveLoad(load))
            return;
        m_settlementHistory = std::move(audit);
        m_account = std::move(account);
        m_ledger = std::move(ledger);
        QStringList years = m_financialYears;
        years.append(CustomerLedger::yearsOf(bills, payments));
        m_financialYears = CustomerLedger::financialYears(m_session.now().date(), years);
        setLoading(false);
        render();
    } catch (const std::exception &error) {
        if (!m_live->isLatestLiveLoad(load))
            return;
        setLoading(false);
        render();
        showError(ScreenFailure::text(QStringLiteral("Error loading ledger: "), error));
    }
    Q_EMIT ledgerLoaded();
}

double CustomerLedgerPage::yearOpening() const
{
    // The customer's first year shows the master figure as it was entered.
    if (Money::toPaise(m_ledger.carriedForward()) == 0)
        return m_customer.openingBalance;
    return m_ledger.openingBalance();
}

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
    QPointer<CustomerLedgerPage> self(this);
    try {
        auto *page =
            new CustomerPaymentPage(m_session, m_database, m_stack, m_customer, m_selectedBranch, m_selectedYear);
        m_childOpen = true;
        // Whatever the payment page answers, its changes may show here.
        m_stack->push(page, [self](const std::optional<QVariant> &) {
            if (!self)
                return;
            self->m_childOpen = false;
            if (self->isVisible())
                self->loadLedger();
        });
    } catch (const std::exception &error) {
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
    dialog.exec();
}

void CustomerLedgerPage::showError(const QString &text)
{
    if (isVisible())
        SnackBar::showError(this, text);
}

} // namespace erp

#include "moc_customer_ledger_page.cpp"
