#pragma once

#include "database/products/inventory_dashboard_store.h"
#include "widgets/stacked_page.h"

#include <QFuture>
#include <QHash>
#include <QPointer>
#include <QPromise>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QToolButton;
class QVBoxLayout;

namespace erp {

class LoadState;

class BackgroundRead;

class Database;
class InventoryKpiCard;
class LiveDataRefreshState;
class OfflineSyncController;
class PageStack;
class SessionContext;
struct NavigationContext;
enum class NavigationTarget;

// "Product / Item Dashboard": stock counts and values of every visible
// product in a fixed header, and below it a detail area with a page stack of
// its own: the analytics panels first, in whose place the Product / Item page
// and the three inventory reports open one at a time, so the header figures
// stay in view. The figures change when the dashboard loads and, while it is
// on screen, after every change notice of the sync controller (a stock
// adjustment in its detail area asks for one), keeping the open detail page.
class InventoryDashboardPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    InventoryDashboardPage(SessionContext &session, Database &database, OfflineSyncController *sync,
                           QWidget *parent = nullptr);
    ~InventoryDashboardPage() override;

    // The "Inventory Product" workspace.
    static QWidget *create(NavigationTarget target, const NavigationContext &context);

    // Reads the figures again; the detail area returns to the analytics view.
    // A failure keeps the figures shown before.
    void loadDashboard();
    // One page above the analytics view, replacing any that was open.
    void showDetailPage(QWidget *page);
    void openProductManagement(const QString &filter, std::optional<QString> category = std::nullopt);
    void openCategoryProducts();
    void openAddProduct();
    void openValuationReport();
    void openStockMovementReport();
    void openStockReport();
    // Back to the analytics view, then a reload.
    void showInventoryDashboard();

    // What the user sees.
    const InventoryDashboardFigures &figures() const { return m_figures; }
    PageStack *detailStack() const { return m_detail; }
    bool isLoading() const;

private:
    QWidget *buildHeader();
    QWidget *buildAnalytics();
    void showFigures();
    void fillPanel(const QString &title, QWidget *content);
    // A report over the analytics view; the tiles fold away while it shows.
    void showReport(QWidget *report);
    // Reads the figures off the window's thread; the future ends once they
    // are shown (or the read failed), whichever read answers last.
    QFuture<void> readFigures();

    SessionContext &m_session;
    Database &m_database;
    OfflineSyncController *m_sync;
    InventoryDashboardStore m_store;
    BackgroundRead *m_read = nullptr;
    LiveDataRefreshState *m_live = nullptr;
    std::vector<std::shared_ptr<QPromise<void>>> m_waiting;
    InventoryDashboardFigures m_figures;

    QToolButton *m_refresh = nullptr;
    LoadState *m_body = nullptr;
    PageStack *m_detail = nullptr;
    QHash<QString, InventoryKpiCard *> m_cards;
    QWidget *m_tiles = nullptr;
    QPointer<QWidget> m_report;
    QHash<QString, QVBoxLayout *> m_panels;
};

} // namespace erp
