#pragma once

#include "widgets/stacked_page.h"

#include <QFuture>
#include <QSet>
#include <QVariantMap>
#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace erp {

class CardListView;
class Database;
class LoadState;
class LiveDataRefreshState;
class OfflineSyncController;
class PageStack;
class PagedTableModel;
class PrintDialogService;
class SessionContext;

// "Supplier Ledger": one supplier over its whole history: opening, purchases
// (net of posted returns), paid, the due or advance, the purchase returns and
// settlements, and the active purchase bills with their items. "PAY SUPPLIER"
// opens the payment page while something is due.
class SupplierLedgerPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    static constexpr int kSettlementsShown = 12;

    SupplierLedgerPage(SessionContext &session, Database &database, PageStack *stack, const QVariantMap &supplier,
                       OfflineSyncController *sync = nullptr, QWidget *parent = nullptr);
    ~SupplierLedgerPage() override;

    void becameCurrent() override;

    // The page's actions.
    QFuture<void> load();
    void openPaymentPage();
    void showPurchaseDetails(int row);
    void setPrintDialog(PrintDialogService *printDialog) { m_printDialog = printDialog; }

    // What the user sees.
    bool isLoading() const;
    double openingBalance() const { return m_opening; }
    double purchasesTotal() const { return m_purchasesTotal; }
    double paidTotal() const { return m_paidTotal; }
    double dueAmount() const;
    double advanceAmount() const;
    int purchaseCount() const { return static_cast<int>(m_purchases.size()); }
    QVariantMap purchaseAt(int row) const { return m_purchases.value(row); }
    // The titles of the settlement rows, in order.
    QStringList settlementTitles() const;

private:
    void buildUi();
    void refreshView();
    void rebuildHistories();
    QWidget *figureCard(const QString &name, const QString &label, const QColor &colour);

    SessionContext &m_session;
    Database &m_database;
    PageStack *m_stack;
    QVariantMap m_supplier;
    LiveDataRefreshState *m_live = nullptr;
    PrintDialogService *m_printDialog = nullptr;
    QList<QVariantMap> m_purchases;
    QList<QVariantMap> m_settlements;
    // The history cards the user has opened; a reload keeps them open.
    QSet<QString> m_expanded;
    double m_opening = 0.0;
    double m_purchasesTotal = 0.0;
    double m_paidTotal = 0.0;

    LoadState *m_body = nullptr;
    QToolButton *m_refresh = nullptr;
    QLabel *m_openingValue = nullptr;
    QLabel *m_purchasesValue = nullptr;
    QLabel *m_paidValue = nullptr;
    QWidget *m_dueCard = nullptr;
    QLabel *m_dueValue = nullptr;
    QWidget *m_advanceCard = nullptr;
    QLabel *m_advanceValue = nullptr;
    QWidget *m_histories = nullptr;
    QVBoxLayout *m_historyLayout = nullptr;
    QPushButton *m_pay = nullptr;
    QLabel *m_noPurchases = nullptr;
    CardListView *m_list = nullptr;
    PagedTableModel *m_model = nullptr;
};

} // namespace erp
