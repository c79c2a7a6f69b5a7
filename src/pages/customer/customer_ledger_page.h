#pragma once

#include "database/customers/customer_payment_store.h"
#include "models/customers/customer.h"
#include "models/customers/customer_account_summary.h"
#include "models/customers/customer_ledger.h"
#include "utils/all_branches.h"
#include "utils/row.h"
#include "widgets/stacked_page.h"

#include <QFuture>
#include <QPromise>
#include <QStringList>
#include <QWidget>

#include <any>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace erp {

class AppBar;
class BackgroundRead;
class Database;
class CustomerLedgerFilterBar;
class CustomerLedgerOutputs;
class CustomerLedgerRowModel;
class LiveDataRefreshState;
class LoadState;
class OfflineSyncController;
class PageStack;
class SessionContext;

// "Customer Ledger": one customer's running account for a branch (or all the
// user may see) and a financial year: the customer card, the branch, year and
// due filters, a search, the due and account figures, the settlement history
// and the ledger rows, each with a details sheet. Opens the payment page and
// the advance voucher for its customer. Reloads on its own refresh, on a
// branch or year change, after the payment page closes, after a saved
// voucher, after sync notices and when its customer's money changes
// elsewhere; a receipt saved on its payment page is shown in place instead.
// Loads read on the read pool and are numbered: only the latest load's
// result shows.
class CustomerLedgerPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    static inline const QString kCustomerParty = QStringLiteral("CUSTOMER");
    // Settlement records listed when the history is expanded.
    static constexpr int kSettlementRowsShown = 12;

    CustomerLedgerPage(SessionContext &session, Database &database, PageStack *stack, Customer customer,
                       const QString &branch = AllBranches::kName, OfflineSyncController *sync = nullptr,
                       QWidget *parent = nullptr);
    ~CustomerLedgerPage() override;

    void becameCurrent() override;

    // What the user does.
    // Reads and summarises the ledger on the read pool and shows it when the
    // answer comes; the future ends when this load is done (applied or
    // dropped for a newer one).
    QFuture<void> loadLedger();
    QFuture<void> reloadLiveData() { return loadLedger(); }
    void setBranch(const QString &branch);
    void setYear(const QString &year);
    void setDueFilter(const QString &filter);
    void setSearch(const QString &text);
    void openPayment();
    void openAdvanceVoucher();
    void showTransactionDetails(const QVariantMap &row);

    // What the page holds.
    const Customer &customer() const { return m_customer; }
    bool isLoading() const;
    QString selectedBranch() const { return m_selectedBranch; }
    QString selectedYear() const { return m_selectedYear; }
    QStringList financialYears() const { return m_financialYears; }
    QString dueFilter() const { return m_dueFilter; }
    QString searchQuery() const { return m_searchQuery; }
    const CustomerAccountSummary &account() const { return m_account; }
    const QList<QVariantMap> &ledgerRows() const { return m_ledger.rows(); }
    const QList<QVariantMap> &visibleLedgerRows() const { return m_visible; }
    const Rows &settlementHistory() const { return m_settlementHistory; }
    double openingBalance() const { return m_customer.openingBalance; }
    // The "Opening" figure of the chosen year: the master opening balance as
    // entered in the customer's first year, else the balance brought forward
    // (signed, negative when held for the customer).
    double yearOpening() const;
    double totalSales() const { return m_ledger.totalSales(); }
    double totalReturned() const { return m_ledger.totalReturned(); }
    double totalReceived() const { return m_ledger.totalReceived(); }
    double closingBalance() const { return m_ledger.closingBalance(); }
    double totalDue() const { return m_ledger.totalDue(); }
    int dueBillCount() const { return m_ledger.dueBillCount(); }
    CustomerLedgerRowModel *rowModel() const { return m_model; }
    // Print, save, share and WhatsApp of the statement.
    CustomerLedgerOutputs &outputs() const { return *m_outputs; }

Q_SIGNALS:
    // A load ended and its result (rows or failure) is on screen, or a
    // receipt saved on our payment page is shown in place.
    void ledgerLoaded();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildUi();
    QWidget *buildCustomerCard();
    QWidget *buildFilters();
    QWidget *buildSearch();
    QWidget *buildFigures();
    QWidget *buildSettlementHistory();
    QWidget *figureCard(const QString &objectName, const QString &title, QLabel **amount);
    // The answer of the newest load (a LedgerRead), or its failure's text.
    void showLoad(std::any read);
    void showLoadFailure(const QString &error);
    // Ends the future of the load in progress, applied or dropped.
    void finishLoad();
    // Shows a receipt just saved on our payment page among the rows and
    // figures held, without reading the account again; false when only a
    // fresh read can show it (another year's money moves, a load is
    // running, or the kept balance disagrees).
    bool showSavedReceipt(const CustomerPaymentStore::SavedReceipt &saved);
    void queueLedgerReload();
    void setLoading(bool loading);
    void render();
    void renderFigures();
    void renderSettlementHistory();
    void renderRows();
    void placeFloatingButton();
    void showError(const QString &text);

    SessionContext &m_session;
    Database &m_database;
    PageStack *m_stack;
    Customer m_customer;
    LiveDataRefreshState *m_live = nullptr;
    BackgroundRead *m_read = nullptr;
    std::shared_ptr<QPromise<void>> m_loadDone;
    std::unique_ptr<CustomerLedgerOutputs> m_outputs;
    quint64 m_ledgerListener = 0;
    bool m_reloadQueued = false;
    // A payment or voucher page of ours lies above: its close decides the reload.
    bool m_childOpen = false;
    // The receipt saved on it is shown already: its close reads nothing.
    bool m_receiptShown = false;

    QString m_selectedBranch;
    QString m_selectedYear;
    QStringList m_financialYears;
    // The years the customer's bills and receipts fall in.
    QStringList m_customerYears;
    QString m_dueFilter;
    QString m_searchQuery;
    CustomerAccountSummary m_account;
    CustomerLedger m_ledger;
    QList<QVariantMap> m_visible;
    Rows m_settlementHistory;

    AppBar *m_bar = nullptr;
    QList<QWidget *> m_actions;
    QPushButton *m_fab = nullptr;
    LoadState *m_body = nullptr;
    QWidget *m_content = nullptr;
    QComboBox *m_branchBox = nullptr;
    QComboBox *m_yearBox = nullptr;
    QComboBox *m_dueBox = nullptr;
    QLineEdit *m_search = nullptr;
    QWidget *m_dueCard = nullptr;
    QLabel *m_dueIcon = nullptr;
    QLabel *m_dueTitle = nullptr;
    QLabel *m_dueLine = nullptr;
    QPushButton *m_showAll = nullptr;
    QLabel *m_openingAmount = nullptr;
    QLabel *m_salesAmount = nullptr;
    QLabel *m_receivedAmount = nullptr;
    QWidget *m_closingCard = nullptr;
    QLabel *m_closingTitle = nullptr;
    QLabel *m_closingAmount = nullptr;
    QWidget *m_returnsCard = nullptr;
    QLabel *m_returnsAmount = nullptr;
    QWidget *m_settlementCard = nullptr;
    QToolButton *m_settlementToggle = nullptr;
    QLabel *m_settlementCount = nullptr;
    QWidget *m_settlementList = nullptr;
    QVBoxLayout *m_settlementRows = nullptr;
    QStackedWidget *m_rowsArea = nullptr;
    QLabel *m_rowsEmpty = nullptr;
    QListView *m_rows = nullptr;
    CustomerLedgerRowModel *m_model = nullptr;
};

} // namespace erp
