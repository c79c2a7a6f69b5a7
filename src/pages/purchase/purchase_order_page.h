#pragma once

#include "database/purchases/purchase_order_store.h"
#include "widgets/stacked_page.h"

#include <QFuture>
#include <QHash>
#include <QWidget>

#include <memory>

class QLineEdit;
class QPushButton;

namespace erp {

class CardList;
class Database;
class LiveDataRefreshState;
class OfflineSyncController;
class PageStack;
class PagedTableModel;
class PrintDialogService;
class SessionContext;

// "Purchase Orders": the branch scope's orders a page at a time, narrowed by
// status and a search over number and supplier; an order's details, its A4
// print, and while it is open its change, its purchase bill and its
// cancellation; a new order.
class PurchaseOrderPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    static constexpr int kPageSize = 50;
    static inline const QStringList kStatuses{QStringLiteral("All"), QStringLiteral("OPEN"), QStringLiteral("RECEIVED"),
                                              QStringLiteral("CANCELLED")};

    PurchaseOrderPage(SessionContext &session, Database &database, PageStack *stack,
                      OfflineSyncController *sync = nullptr, QWidget *parent = nullptr);
    ~PurchaseOrderPage() override;

    void becameCurrent() override;
    void setPrintDialog(PrintDialogService *printDialog) { m_printDialog = printDialog; }

    // The page's actions.
    QFuture<void> load();
    void setStatus(const QString &status);
    void setSearch(const QString &text);
    void showDetails(int row);
    void print(int row);
    void edit(int row);
    void newOrder();
    void createBill(int row);
    void cancelOrder(int row);

    // What the user sees.
    QString status() const { return m_filter.status; }
    int orderCount() const;
    QVariantMap orderAt(int row) const;

private:
    void buildUi();
    void reloadList();
    void openEditor(QWidget *editor);
    Rows itemsOf(const QVariantMap &order) const;
    void showMessage(const QString &text);

    SessionContext &m_session;
    Database &m_database;
    PageStack *m_stack;
    LiveDataRefreshState *m_live = nullptr;
    PagedTableModel *m_model = nullptr;
    PrintDialogService *m_printDialog = nullptr;
    std::unique_ptr<PrintDialogService> m_systemPrint;
    PurchaseOrderFilter m_filter;

    QLineEdit *m_search = nullptr;
    QHash<QString, QPushButton *> m_chips;
    CardList *m_cards = nullptr;
};

} // namespace erp
